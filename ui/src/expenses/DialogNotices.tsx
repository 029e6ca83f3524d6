import { Notice } from '../kit';

/** A dialog's failure (alert) and success (status) texts, the failure scrolled into view and focused. */
export function DialogNotices({ error, notice }: { error: string; notice: string }) {
  return (
    <>
      {error ? (
        <Notice kind="error" as="div" className="ui-modal-error">
          {error}
        </Notice>
      ) : null}
      {notice ? <Notice kind="status">{notice}</Notice> : null}
    </>
  );
}
