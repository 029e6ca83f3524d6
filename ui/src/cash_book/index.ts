// The cash-book screens: the panel of the expenses page in cash-book mode,
// its dialogs, and the opening balance section of the settings.
import './cashBook.css';

export { CashBookPanel, movementMenu, CASH_BOOK_COLUMNS } from './CashBookPanel';
export type { CashBookPanelProps } from './CashBookPanel';
export { CashExpenseDialog, cashExpenseRequest } from './CashExpenseDialog';
export type { CashExpenseDialogProps } from './CashExpenseDialog';
export { CashBookSettings } from './CashBookSettings';
export { parseOpeningBalance, reversedCashDocumentIds, CASH_TEXTS, OPENING_TEXTS } from './cashBook';
export type { CashBookMovementViewModel, CashBookMovementRow, CashBookOpeningBalanceSettings } from './cashBook';
