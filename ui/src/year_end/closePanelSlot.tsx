import type { CloseRunSummary } from '../fiscal_years/fiscalYearTexts';
import type { YearEndRepository } from '../repositories/yearEndRepository';
import type { CaseRoad, ListedFiscalYear } from './closePanelLogic';
import { YearEndClosePanel } from './YearEndClosePanel';

// The close panel's place in the year-end section: the section hands it the
// year-end repository, whose methods become the panel's loaders.

export interface YearEndClosePanelProps {
  fiscalYearId: string;
  fiscalYearLabel: string;
  fiscalYearStatus: string;
  canClose: boolean;
  pendingRun: CloseRunSummary | null;
  /** The year-end repository (its methods load the preflight, the preview and the rest). */
  repository: YearEndRepository;
  onOpenAction?: (actionKey: string) => void;
  onOpenCase?: (road: CaseRoad) => void;
  onCompleted: (confirmation?: string) => unknown;
  /** After a started close (the year is closing now and its successor exists). */
  onStarted?: () => unknown;
  fiscalYears?: readonly ListedFiscalYear[] | null;
  /** In the workpaper's review step: the stored closing account, its setter and the saving mark. */
  initialClosingAccountId?: string | null;
  onClosingAccountChange?: (accountId: string) => void;
  workpaperSaving?: boolean;
}

/** The panel on the year-end repository. */
export function YearEndClosePanelOnRepository({ repository, ...props }: YearEndClosePanelProps) {
  return (
    <YearEndClosePanel
      {...props}
      loadPreflight={repository.getPreflight}
      loadPreflightCases={repository.getPreflightCases}
      loadPreview={repository.getClosePreview}
      startClose={repository.startClose}
      loadReopenEligibility={repository.getReopenEligibility}
      loadReopenCases={repository.getReopenCases}
      reopenYear={repository.reopenYear}
      loadArchives={repository.listArchives}
      loadArchiveReport={repository.getArchiveReport}
      createArchive={repository.createArchive}
      onArchiveProgress={repository.onArchiveProgress}
    />
  );
}
