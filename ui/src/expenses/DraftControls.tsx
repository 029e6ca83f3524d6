import type { useExpenseDraft } from './useExpenseDraft';

type Draft = ReturnType<typeof useExpenseDraft>;

/**
 * The footer of an expense dialog before the expense is final: a new one
 * offers "Abbrechen", "Als Entwurf speichern" and its direct booking, a saved
 * draft "Entwurf aktualisieren" and its booking, a draft being changed its
 * saving; the submit button comes last.
 */
export function DraftFooter({ draft, onCancel, onSubmit, finalizing }: { draft: Draft; onCancel: () => void; onSubmit: () => void; finalizing: string }) {
  const { saved, editing, running } = draft;
  return (
    <>
      {!saved ? (
        <>
          <button type="button" onClick={onCancel} disabled={running}>
            Abbrechen
          </button>
          <button type="button" onClick={() => void draft.save()} disabled={running}>
            Als Entwurf speichern
          </button>
        </>
      ) : !editing ? (
        <button type="button" onClick={() => draft.setEditing(true)} disabled={running}>
          Entwurf aktualisieren
        </button>
      ) : null}
      <button type="button" data-tone="primary" onClick={onSubmit} disabled={running}>
        {draft.submitLabel(finalizing)}
      </button>
    </>
  );
}

/** "Entwurf löschen" of a saved draft (with its receipts). */
export function DeleteDraftButton({ draft }: { draft: Draft }) {
  return (
    <button type="button" data-tone="danger" onClick={() => void draft.remove()} disabled={draft.running}>
      {draft.pending === 'delete' ? 'Wird gelöscht …' : 'Entwurf löschen'}
    </button>
  );
}
