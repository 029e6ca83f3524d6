import type { ComponentType } from 'react';
import type { YearEndPanelProps } from '../fiscal_years/FiscalYearSettings';
import type { CloseRunSummary } from '../fiscal_years/fiscalYearTexts';
import type { CaseRoad } from './closePanelLogic';
import { YearEndClosePanelOnRepository } from './closePanelSlot';
import type { YearEndClosePanelProps } from './closePanelSlot';
import { YearEndWorkpaperScreen } from './YearEndWorkpaperScreen';
import { useYearEndRoads } from './yearEndRoads';
import type { YearEndRoads } from './yearEndRoads';

// The year-end part of a fiscal year's card: for an open year without a
// pending close, a user with the close permission works on the year's
// workpaper, whose review step holds the close panel; otherwise the close
// panel stands alone.

/** A close run that still waits for its archive. */
export function isPendingRun(run: CloseRunSummary | null | undefined): boolean {
  return Boolean(run && (run.status === 'archive_pending' || run.archiveStatus === 'pending'));
}

/** A counted case's road through the frame: the record itself where the frame can open it. */
function caseOpener(roads: YearEndRoads | null): ((road: CaseRoad) => void) | undefined {
  if (!roads) return undefined;
  return (road) => {
    if (road.kind === 'expense') roads.openExpenseDetails(road.documentId);
    else if (road.kind === 'expense-draft') roads.openExpenseDraft(road.documentId);
    else if (road.kind === 'journal') roads.openJournalEntry(road.entryId);
    else if (road.kind === 'wbs-income') roads.openWbsIncome(road.documentId);
    else if (road.kind === 'wbs-payment') roads.openWbsPayment(road.documentId);
  };
}

export function createYearEndSection(ClosePanel: ComponentType<YearEndClosePanelProps>) {
  return function YearEndSection(props: YearEndPanelProps) {
    const status = props.fiscalYearStatus || 'open';
    const workpaper = props.repository.workpaper;
    const navigate = props.onNavigateToModule;
    const roads = useYearEndRoads();
    const panelProps: YearEndClosePanelProps = {
      fiscalYearId: props.fiscalYearId,
      fiscalYearLabel: props.fiscalYearLabel,
      fiscalYearStatus: status,
      canClose: props.canClose,
      pendingRun: props.pendingRun,
      repository: props.repository,
      onOpenAction: navigate ? (actionKey) => navigate(actionKey) : undefined,
      onOpenCase: caseOpener(roads),
      onCompleted: props.onCompleted,
      onStarted: () => Promise.all([roads?.refreshFiscalYears(), props.onStarted?.()]),
      fiscalYears: props.fiscalYears,
    };
    if (workpaper && props.canClose && status === 'open' && !isPendingRun(props.pendingRun)) {
      return (
        <YearEndWorkpaperScreen
          key={props.fiscalYearId}
          repository={workpaper}
          fiscalYearId={props.fiscalYearId}
          onOpenJournal={navigate ? () => navigate('open_journal') : undefined}
          renderReview={(closingAccountId, onClosingAccountChange, workpaperSaving) => (
            <ClosePanel
              {...panelProps}
              initialClosingAccountId={closingAccountId}
              onClosingAccountChange={onClosingAccountChange}
              workpaperSaving={workpaperSaving}
            />
          )}
        />
      );
    }
    return <ClosePanel {...panelProps} />;
  };
}

/** The section the fiscal-year cards place. */
export const YearEndSection = createYearEndSection(YearEndClosePanelOnRepository);
