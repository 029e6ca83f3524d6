import type { CloseRunSummary } from '../fiscal_years/fiscalYearTexts';
import { NOT_SERVED_TEXT } from '../errorText';

// The close panel's place in the year-end section. The panel itself (the
// preflight, the preview, the start of the close, the archive and the
// reopening) takes these inputs; until it is built the section shows this
// stand-in, which names the section and says that the close is not offered.

export interface YearEndClosePanelProps {
  fiscalYearId: string;
  fiscalYearLabel: string;
  fiscalYearStatus: string;
  canClose: boolean;
  pendingRun: CloseRunSummary | null;
  /** The year-end repository (its methods load the preflight, the preview and the rest). */
  repository: unknown;
  onOpenAction?: (actionKey: string) => void;
  onCompleted: () => void;
  /** In the workpaper's review step: the stored closing account, its setter and the saving mark. */
  initialClosingAccountId?: string | null;
  onClosingAccountChange?: (accountId: string) => void;
  workpaperSaving?: boolean;
}

export function YearEndClosePanelStandIn({ fiscalYearLabel }: YearEndClosePanelProps) {
  return (
    <section className="year-end-close-panel" aria-label={`Jahresabschluss ${fiscalYearLabel}`}>
      <p className="section-kicker">Jahresabschluss</p>
      <p className="desktop-notice">{NOT_SERVED_TEXT}</p>
    </section>
  );
}
