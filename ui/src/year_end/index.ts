export { YearEndSection, createYearEndSection, isPendingRun } from './YearEndSection';
export { YearEndWorkpaperScreen } from './YearEndWorkpaperScreen';
export type { YearEndClosePanelProps } from './closePanelSlot';
export { YearEndClosePanel } from './YearEndClosePanel';
