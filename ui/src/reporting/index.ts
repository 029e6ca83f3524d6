export { ReportsScreen } from './ReportsScreen';
export { DashboardScreen } from './DashboardScreen';
