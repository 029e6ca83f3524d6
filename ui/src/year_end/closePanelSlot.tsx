import type { CloseRunSummary } from '../fiscal_years/fiscalYearTexts';
import type { CaseRoad, ListedFiscalYear } from './closePanelLogic';
import { YearEndClosePanel } from './YearEndClosePanel';
import type { YearEndClosePanelInputs } from './YearEndClosePanel';

// The close panel's place in the year-end section: the section hands it the
// year-end repository, whose methods become the panel's loaders.

export interface YearEndClosePanelProps {
  fiscalYearId: string;
  fiscalYearLabel: string;
  fiscalYearStatus: string;
  canClose: boolean;
  pendingRun: CloseRunSummary | null;
  /** The year-end repository (its methods load the preflight, the preview and the rest). */
  repository: unknown;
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

type Method = (...args: never[]) => Promise<unknown>;

function method<T extends Method>(repository: unknown, name: string): T | undefined {
  const value = (repository as Record<string, unknown> | null)?.[name];
  return typeof value === 'function' ? (value.bind(repository) as T) : undefined;
}

const missing = () => Promise.reject(new Error(''));

/** The panel on the year-end repository. */
export function YearEndClosePanelOnRepository({ repository, ...props }: YearEndClosePanelProps) {
  const loaders: Pick<
    YearEndClosePanelInputs,
    | 'loadPreflight'
    | 'loadPreflightCases'
    | 'loadPreview'
    | 'startClose'
    | 'loadReopenEligibility'
    | 'reopenYear'
    | 'loadArchives'
    | 'loadArchiveReport'
    | 'createArchive'
    | 'onArchiveProgress'
  > = {
    loadPreflight: method(repository, 'getPreflight') ?? missing,
    loadPreflightCases: method(repository, 'getPreflightCases'),
    loadPreview: method(repository, 'getClosePreview') ?? missing,
    startClose: method(repository, 'startClose') ?? missing,
    loadReopenEligibility: method(repository, 'getReopenEligibility'),
    reopenYear: method(repository, 'reopenYear'),
    loadArchives: method(repository, 'listArchives'),
    loadArchiveReport: method(repository, 'getArchiveReport'),
    createArchive: method(repository, 'createArchive') ?? missing,
    onArchiveProgress: method(repository, 'onArchiveProgress'),
  };
  return <YearEndClosePanel {...props} {...loaders} />;
}
