import './yearEnd.css';
import { useLayoutEffect, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { Notice } from '../kit/Notice';
import { WorkpaperItemCard } from './WorkpaperItemCard';
import { useWorkpaperEditor } from './useWorkpaperEditor';
import type { WorkpaperRepository } from './useWorkpaperEditor';
import { WORKPAPER_TEXTS, matchesSearch, newWorkItem, stateOf } from './workpaperLogic';
import type { WorkItem } from './workpaperLogic';

// The year-end workpaper of one open fiscal year: its positions with the
// back end's proposals and statuses, saved as a whole (autosave, explicit
// save, step change, before every action), the booking drafts made from
// them, and as second step the closing review with the close panel.

export interface YearEndWorkpaperScreenProps {
  repository: WorkpaperRepository;
  fiscalYearId: string;
  /** The close panel as review step: the stored closing account, its setter, and whether the workpaper is unsaved. */
  renderReview: (closingAccountId: string | null, onClosingAccountChange: (accountId: string) => void, workpaperSaving: boolean) => ReactNode;
  onOpenJournal?: () => void;
}

export function YearEndWorkpaperScreen({ repository, fiscalYearId, renderReview, onOpenJournal }: YearEndWorkpaperScreenProps) {
  const editor = useWorkpaperEditor(repository, fiscalYearId);
  const { view, input, error, loadError, saving, acting, dirty } = editor;
  const [search, setSearch] = useState('');
  const sectionRef = useRef<HTMLElement>(null);
  const focusedBeforeSave = useRef<HTMLElement | null>(null);

  // The form is locked while an action or a step change runs, which takes
  // the focus from the field that had it; it goes back there once the answer
  // is in.
  useLayoutEffect(() => {
    if (acting) {
      const active = document.activeElement;
      focusedBeforeSave.current = active instanceof HTMLElement && sectionRef.current?.contains(active) ? active : null;
      return;
    }
    const element = focusedBeforeSave.current;
    focusedBeforeSave.current = null;
    const lost = document.activeElement === null || document.activeElement === document.body;
    if (element && lost && element.isConnected && !element.matches(':disabled')) element.focus({ preventScroll: true });
  }, [acting]);

  if (!view || !input) {
    return (
      <section className="desktop-panel year-end-workpaper" aria-label={WORKPAPER_TEXTS.heading}>
        <p className="year-end-loading">{WORKPAPER_TEXTS.loading}</p>
        {loadError ? (
          <Notice kind="error">{loadError}</Notice>
        ) : null}
      </section>
    );
  }

  const readOnly = view.readOnly;
  const replaceItem = (index: number, item: WorkItem) =>
    editor.change({ ...input, items: input.items.map((existing, i) => (i === index ? item : existing)) }, true);
  const removeItem = (index: number) => editor.change({ ...input, items: input.items.filter((_, i) => i !== index) }, true);
  const addItem = () => editor.change({ ...input, items: [...input.items, newWorkItem(view.endsOn)] }, true);
  const statusText = saving ? WORKPAPER_TEXTS.saving : dirty ? WORKPAPER_TEXTS.dirty : WORKPAPER_TEXTS.saved;
  const inReview = input.step === 'review';

  return (
    <section className="desktop-panel year-end-workpaper" aria-label={WORKPAPER_TEXTS.heading} ref={sectionRef}>
      <header className="panel-heading">
        <p className="section-kicker">Jahresabschluss</p>
        <h2>{WORKPAPER_TEXTS.heading}</h2>
        <p>{WORKPAPER_TEXTS.note}</p>
      </header>
      {error ? (
        <Notice kind="error" watch={error}>
          {error}
          {WORKPAPER_TEXTS.keepInput}
        </Notice>
      ) : null}
      <div className="year-end-workpaper-bar">
        <div className="year-end-steps" role="group" aria-label="Schritte">
          <button
            type="button"
            aria-pressed={!inReview}
            disabled={saving}
            onClick={() => void editor.changeStep('workpaper')}
          >
            1. Arbeitsliste
          </button>
          <button
            type="button"
            aria-pressed={inReview}
            disabled={saving}
            onClick={() => void editor.changeStep('review')}
          >
            2. Abschlussprüfung
          </button>
        </div>
        <p role="status" className="year-end-save-state">
          {statusText}
        </p>
        <button type="button" disabled={saving || readOnly} onClick={() => void editor.save()}>
          Zwischenstand speichern
        </button>
      </div>
      {inReview ? (
        <div className="year-end-review">
          {renderReview(
            input.closingAccountId,
            (accountId) => editor.change({ ...input, closingAccountId: accountId }, false),
            saving || dirty,
          )}
        </div>
      ) : (
        <div className="year-end-worklist">
          <label className="field year-end-search">
            Position suchen
            <input
              aria-label="Position suchen"
              type="search"
              placeholder="Bezeichnung, Referenz oder Notiz"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
          </label>
          {input.items.map((item, index) =>
            matchesSearch(item, search) ? (
              <WorkpaperItemCard
                key={item.id}
                item={item}
                state={stateOf(view, item.id)}
                accounts={view.accounts}
                saving={saving}
                acting={acting}
                readOnly={readOnly}
                dirty={dirty}
                canBook={view.canBook}
                onChange={(next) => replaceItem(index, next)}
                onRemove={() => removeItem(index)}
                onAction={(action, note) => editor.runAction(item.id, action, note)}
                onOpenJournal={onOpenJournal}
              />
            ) : null,
          )}
          <div className="year-end-worklist-footer">
            <button type="button" disabled={saving || readOnly} onClick={addItem}>
              Position hinzufügen
            </button>
            <label>
              <input
                type="checkbox"
                checked={input.reviewed}
                disabled={acting || readOnly}
                onChange={(event) => editor.change({ ...input, reviewed: event.target.checked }, false)}
              />
              {input.items.length > 0 ? 'Arbeitsliste geprüft' : 'Keine Abschreibung oder Wertminderung zu erfassen'}
            </label>
            <p className="year-end-closing-note">{WORKPAPER_TEXTS.closingNote}</p>
            <button type="button" data-tone="primary" disabled={saving} onClick={() => void editor.changeStep('review')}>
              Weiter zur Abschlussprüfung
            </button>
          </div>
        </div>
      )}
    </section>
  );
}
