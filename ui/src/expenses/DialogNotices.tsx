import { useNoticeFocus } from '../kit';

/** A dialog's failure (alert) and success (status) texts, the failure scrolled into view and focused. */
export function DialogNotices({ error, notice }: { error: string; notice: string }) {
  const alert = useNoticeFocus<HTMLDivElement>(error);
  return (
    <>
      {error ? (
        <div className="desktop-notice is-error ui-modal-error" role="alert" tabIndex={-1} ref={alert}>
          {error}
        </div>
      ) : null}
      {notice ? (
        <p className="desktop-notice" role="status">
          {notice}
        </p>
      ) : null}
    </>
  );
}
