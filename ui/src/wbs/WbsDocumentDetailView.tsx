// The content of the dialog "WBS-Dokumentdetails": the document's fields, the
// actions the view offers, its article table, the sanitised WBS data (keys
// that could name a secret are left out once more), the review notice and
// the local links.
import type { ReactNode } from 'react';
import { ExpandableCard, StatusBadge } from '../kit';
import type { WbsDocumentDetailRecord } from '../repositories/commandContract';
import {
  WBS_DOCUMENT_TEXTS as T,
  articleRows,
  detailKeyLabel,
  formatWbsAmount,
  formatWbsDate,
  sortedDetailKeys,
  wbsStatusLabel,
  wbsStatusTone,
} from './wbsDocuments';

function DataValue({ value }: { value: unknown }): ReactNode {
  if (value === null || value === undefined) return '—';
  if (Array.isArray(value)) {
    return (
      <ol className="wbs-data-list">
        {value.map((item, index) => (
          <li key={index}>
            <DataValue value={item} />
          </li>
        ))}
      </ol>
    );
  }
  if (typeof value === 'object') {
    const object = value as Record<string, unknown>;
    return (
      <dl className="wbs-data-object">
        {sortedDetailKeys(object).map((key) => (
          <div key={key}>
            <dt>{detailKeyLabel(key)}</dt>
            <dd>
              <DataValue value={object[key]} />
            </dd>
          </div>
        ))}
      </dl>
    );
  }
  return String(value);
}

/** The local links of a document, or nothing when it has none. */
export function WbsLinkedRecords({ detail }: { detail: WbsDocumentDetailRecord }) {
  if (detail.linkedRecords.length === 0) return null;
  return (
    <section className="wbs-detail-links" aria-label={T.linked}>
      <h3>
        {T.linked} <StatusBadge label={String(detail.linkedRecords.length)} tone="info" />
      </h3>
      <ul>
        {detail.linkedRecords.map((r) => (
          <li key={r.kind}>{r.label}</li>
        ))}
      </ul>
    </section>
  );
}

/**
 * `general`: the first tab of the booking dialog, which shows the WBS status
 * under its own label and leaves the local status, the review notice and the
 * links to the dialog's other tabs.
 */
export function WbsDocumentDetailView({
  detail,
  actions,
  general = false,
}: {
  detail: WbsDocumentDetailRecord;
  actions?: ReactNode;
  general?: boolean;
}) {
  const status = <StatusBadge label={wbsStatusLabel(detail.wbsStatus)} tone={wbsStatusTone(detail.wbsStatus)} />;
  const fields: Array<[string, ReactNode]> = [
    ['Nummer', detail.documentNumber],
    ['Kunde', detail.customerName || '—'],
    ['Dokumentdatum', formatWbsDate(detail.documentDate)],
    ['Fälligkeit', formatWbsDate(detail.dueDate)],
    ...(general
      ? ([['WBS-Status', status]] as Array<[string, ReactNode]>)
      : ([
          ['Status', status],
          ['Lokaler Status', detail.localStatus === 'historical' ? T.historical : T.active],
        ] as Array<[string, ReactNode]>)),
    ['Betrag', formatWbsAmount(detail.amountCents, detail.currency)],
  ];
  const articles = articleRows(detail.sanitizedDetail);
  const money = (cents: number | bigint | null) => (cents === null ? '—' : formatWbsAmount(cents, detail.currency));
  return (
    <div className="wbs-detail">
      <dl className="wbs-detail-fields">
        {fields.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {actions}
      <section className="wbs-detail-articles" aria-label={T.articles}>
        <h3>{T.articles}</h3>
        {articles === null ? (
          <p>{T.noArticles}</p>
        ) : (
          <div className="ui-dense-table-wrap">
            <table className="ui-dense-table">
              <thead>
                <tr>
                  {['Artikel', 'Beschreibung', 'Menge', 'Einzelpreis', 'Betrag'].map((c) => (
                    <th key={c} scope="col">
                      {c}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {articles.map((a, i) => (
                  <tr key={i}>
                    <td>{a.name}</td>
                    <td>{a.description ?? '—'}</td>
                    <td className="wbs-number">{a.quantity === null ? '—' : String(a.quantity)}</td>
                    <td className="wbs-number">{money(a.unitCents)}</td>
                    <td className="wbs-number">{money(a.totalCents)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </section>
      <ExpandableCard title={T.dataPanel} tone="info" className="wbs-detail-data">
        <p>{T.dataPanelIntro}</p>
        <DataValue value={detail.sanitizedDetail} />
      </ExpandableCard>
      {detail.wbsChangeRequiresReview && !general ? (
        <p className="desktop-notice is-warning" role="note">
          {T.review}
        </p>
      ) : null}
      {general ? null : <WbsLinkedRecords detail={detail} />}
      <p className="wbs-detail-footer">{T.footer}</p>
    </div>
  );
}
