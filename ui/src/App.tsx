import { useMemo } from 'react';
import './styles/app.css';
// The reversal dialog of the kit, used by the journal and the expenses page.
import './kit/reversalDialog.css';
import { bridge, invoke, listen } from './bridge';
import { ExpensesScreen } from './expenses';
import { DesktopApp } from './frame/DesktopApp';
import type { ModuleScreens } from './frame/moduleSlots';
import { RELEASE_CHANNEL, createUpdaterClient } from './frame/updater';
import { AccountingJournalScreen } from './journal';
import { desktopSignIn } from './login';
import { DashboardScreen, ReportsScreen } from './reporting';
import { createTenantSetupScreens } from './tenant_setup';
import { WbsDocumentsScreen } from './wbs';

// Module screens plug in here as their subsystems arrive; an empty slot shows
// the page frame with the frame's notices only.
const screens: ModuleScreens = {
  ...createTenantSetupScreens(invoke),
  AccountingJournalScreen,
  DashboardScreen,
  ExpensesScreen,
  ReportsScreen,
  WbsDocumentsScreen,
};

export default function App() {
  const shell = useMemo(() => bridge(), []);
  const updaterClient = useMemo(() => (RELEASE_CHANNEL === 'stable' ? createUpdaterClient(shell) : null), [shell]);
  return (
    <DesktopApp
      invoke={invoke}
      subscribe={listen}
      screens={screens}
      signIn={desktopSignIn}
      windowTitleService={shell}
      updaterClient={updaterClient}
      releaseChannel={RELEASE_CHANNEL}
    />
  );
}
