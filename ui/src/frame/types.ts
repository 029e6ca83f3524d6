export interface AuthorizationStatus {
  valid: boolean;
  role?: string | null;
  [key: string]: unknown;
}

export interface WorkspaceStatus {
  tenantId: string;
  displayName: string;
  role: string;
  accountingPermissions: string[];
  profileDisplayName?: string | null;
  profileEmail?: string | null;
  [key: string]: unknown;
}

export interface FiscalYearItem {
  fiscalYearId: string;
  startsOn: string;
  endsOn: string;
  status: string;
  isActiveWorkingYear: boolean;
  [key: string]: unknown;
}

export interface SetupStatus {
  setupStatus: 'not_started' | 'in_progress' | 'opening_booking_required' | 'ready' | string;
  [key: string]: unknown;
}

export interface CreditorsProfile {
  method?: string | null;
  [key: string]: unknown;
}
