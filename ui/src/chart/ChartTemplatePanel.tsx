import { useRunAction } from '../frame/runAction';
import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../errorText';
import type { ChartRepository } from './chartRepository';
import { accountLabel, buildSelection } from './chartTexts';
import { Notice } from '../kit/Notice';
import { WindowedTable } from '../kit/WindowedTable';
import type { WindowedColumn } from '../kit/WindowedTable';
import { formatCount } from '../kit/counts';
import type {
  ChartComparison,
  ChartProvenance,
  ChartSelection,
  ChartTemplateSummary,
  ResolvedChart,
} from './chartTexts';

// The template panel: where the chart came from, a comparison with a
// built-in template and the adoption of the template's missing accounts.
// Mounted anew for every tenant and generation, so its state never outlives
// them.

const PREVIEW_COLUMNS: WindowedColumn[] = [
  { label: 'Konto', width: '88px' },
  { label: 'Bezeichnung' },
  { label: 'Gruppe', width: '34%' },
];
const PREVIEW_ROW_HEIGHT = 40;

type Loaded<T> = { selection: ChartSelection; value: T } | { selection: ChartSelection; error: string };

function sameSelection(a: ChartSelection | null, b: ChartSelection | null) {
  return a !== null && b !== null && JSON.stringify(a) === JSON.stringify(b);
}

function TemplatePreview({ state }: { state: Loaded<ResolvedChart> | 'loading' | null }) {
  if (state === null) return null;
  if (state === 'loading') return <p role="status">Kontenplan wird geladen …</p>;
  if ('error' in state) return <p role="alert">{state.error}</p>;
  const chart = state.value;
  return (
    <section className="chart-preview" aria-label="Vorschau">
      <h4>{chart.label}</h4>
      <p>
        {'Version '}
        {chart.selection.templateVersion}
        {' · '}
        {formatCount(chart.accounts.length, 'Konto', 'Konten')}
      </p>
      {chart.activationBlockers.map((b) => (
        <Notice kind="error" reach="none" key={b}>
          {b}
        </Notice>
      ))}
      {chart.notices.map((n) => (
        <p key={n}>{n}</p>
      ))}
      <WindowedTable
        label={chart.label}
        className="chart-preview-table"
        columns={PREVIEW_COLUMNS}
        items={chart.accounts}
        itemKey={(a) => a.number}
        rowHeight={PREVIEW_ROW_HEIGHT}
        renderCells={(a) => [a.number, `${a.name}${a.directlyBookable ? '' : ' (nur Vorschau)'}`, a.group]}
      />
    </section>
  );
}

export function ChartTemplatePanel({ repository }: { repository: ChartRepository }) {
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [provenance, setProvenance] = useState<ChartProvenance | null>(null);
  const [templates, setTemplates] = useState<ChartTemplateSummary[]>([]);
  const [chosen, setChosen] = useState('');
  const [preview, setPreview] = useState<Loaded<ResolvedChart> | 'loading' | null>(null);
  const [comparison, setComparison] = useState<Loaded<ChartComparison> | null>(null);
  const [adoptStatus, setAdoptStatus] = useState<string | null>(null);
  const adoption = useRunAction({ onStart: () => setAdoptStatus(null) });
  const { working: adopting, error: adoptError } = adoption;
  const mounted = useRef(true);
  const current = useRef<ChartSelection | null>(null);

  useEffect(() => {
    mounted.current = true;
    Promise.all([repository.getChartProvenance(), repository.getChartTemplates()])
      .then(([p, t]) => {
        if (!mounted.current) return;
        setProvenance((p as ChartProvenance | null) ?? null);
        setTemplates(Array.isArray(t) ? (t as ChartTemplateSummary[]) : []);
      })
      .catch((error) => {
        if (mounted.current) setLoadError(errorText(error, 'Kontenplanherkunft konnte nicht geladen werden.'));
      })
      .finally(() => {
        if (mounted.current) setLoading(false);
      });
    return () => {
      mounted.current = false;
    };
  }, [repository]);

  const selection = useMemo(() => {
    const template = templates.find((t) => t.id === chosen);
    return template ? buildSelection(template, provenance) : null;
  }, [templates, chosen, provenance]);

  useEffect(() => {
    current.current = selection;
    setComparison(null);
    if (selection === null) {
      setPreview(null);
      return;
    }
    setPreview('loading');
    repository
      .previewChartTemplate(selection)
      .then((value) => {
        if (mounted.current && sameSelection(current.current, selection))
          setPreview({ selection, value: value as ResolvedChart });
      })
      .catch((error) => {
        if (mounted.current && sameSelection(current.current, selection))
          setPreview({ selection, error: errorText(error, 'Der Kontenplan konnte nicht geladen werden.') });
      });
    repository
      .compareChartTemplate(selection)
      .then((value) => {
        if (mounted.current && sameSelection(current.current, selection))
          setComparison({ selection, value: value as ChartComparison });
      })
      .catch((error) => {
        if (mounted.current && sameSelection(current.current, selection))
          setComparison({ selection, error: errorText(error, 'Vergleich konnte nicht geladen werden.') });
      });
  }, [repository, selection]);

  const adopt = async () => {
    if (selection === null || adopting) return;
    await adoption.runAction('Die Vorlage konnte nicht übernommen werden.', async () => {
      await repository.adoptChartTemplate(selection);
      const next = (await repository.getChartProvenance()) as ChartProvenance | null;
      if (!mounted.current) return;
      setProvenance(next ?? null);
      setAdoptStatus(
        'Die fehlenden Konten der Vorlage wurden ergänzt. Bestehende Konten und Buchungen blieben unverändert.',
      );
    });
  };

  if (loading) return <p role="status">Kontenplanherkunft wird geladen …</p>;
  if (loadError !== null) return <p role="alert">{loadError}</p>;

  const compared = comparison !== null && 'value' in comparison ? comparison.value : null;
  return (
    <div className="chart-template-panel">
      <section role="region" aria-label="Kontenplanherkunft">
        <h3>Gespeicherte Kontenplanvorlage</h3>
        {provenance ? (
          <>
            <p>
              <strong>{provenance.label}</strong>
              {' · Version '}
              {provenance.selection.templateVersion}
            </p>
            {provenance.customAccounts.length > 0 ? (
              <>
                <h4>Eigene Ergänzungen und Anpassungen</h4>
                <ul>
                  {provenance.customAccounts.map((a) => (
                    <li key={a.number}>{accountLabel(a)}</li>
                  ))}
                </ul>
              </>
            ) : null}
          </>
        ) : (
          <p>Bestehender Kontenplan – keine Katalogversion hinterlegt.</p>
        )}
      </section>
      <label>
        Mit einer Vorlage vergleichen
        <select value={chosen} onChange={(event) => setChosen(event.target.value)}>
          <option value="">Vorlage auswählen</option>
          {templates.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      <TemplatePreview state={preview} />
      {comparison !== null && 'error' in comparison ? <p role="alert">{comparison.error}</p> : null}
      {compared ? (
        <section role="region" aria-label="Vorlagenvergleich">
          <h3>Vergleich mit bestehenden Konten</h3>
          <p>
            {'Dieser Vergleich verändert keine Konten oder Buchungen. '}
            {compared.unchanged.length}
            {' Konten stimmen überein.'}
          </p>
          {compared.conflicts.length > 0 ? (
            <>
              <h4>Abweichende Konten bleiben erhalten</h4>
              <ul>
                {compared.conflicts.map((c) => (
                  <li key={c.number}>
                    <strong>
                      {c.number}
                      {': '}
                      {c.existingName}
                    </strong>
                    {' · Vorlage: '}
                    {c.proposedName}
                    {'. '}
                    {c.reason}
                  </li>
                ))}
              </ul>
            </>
          ) : null}
          {compared.additions.length > 0 ? (
            <>
              <h4>Zusätzliche Konten der Vorlage</h4>
              <ul>
                {compared.additions.map((a) => (
                  <li key={a.number}>{accountLabel(a)}</li>
                ))}
              </ul>
            </>
          ) : null}
          {compared.retainedExisting.length > 0 ? (
            <>
              <h4>Weitere bestehende Konten</h4>
              <ul>
                {compared.retainedExisting.map((text) => (
                  <li key={text}>{text}</li>
                ))}
              </ul>
            </>
          ) : null}
          {provenance === null && compared.additions.length > 0 ? (
            <>
              <p>
                Diese Übernahme ergänzt nur fehlende Konten. Bestehende Konten, Abweichungen und Buchungen werden
                nicht verändert.
              </p>
              <button type="button" disabled={adopting} onClick={() => void adopt()}>
                {adopting ? 'Vorlage wird übernommen …' : 'Fehlende Konten übernehmen'}
              </button>
            </>
          ) : null}
        </section>
      ) : null}
      {adoptError !== '' ? <p role="alert">{adoptError}</p> : null}
      {adoptStatus !== null ? <p role="status">{adoptStatus}</p> : null}
    </div>
  );
}
