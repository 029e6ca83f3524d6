// The tabbed booking dialog that the creditor, expense, cash-book and WBS
// screens build their booking forms in: a title, a status badge, a row of
// tabs and an optional footer. The first tab is shown at first.
import { useState, type ReactNode } from 'react';
import { Modal, StatusBadge } from '../kit';
import type { Tone } from '../kit';

export interface BookingWorkflowTab {
  id: string;
  label: string;
  content: ReactNode;
}

export interface BookingWorkflowModalProps {
  title: string;
  status: { label: string; tone: Tone };
  tabs: BookingWorkflowTab[];
  footer?: ReactNode;
  onClose: () => void;
  /** The screen's error line, shown inside the dialog while it covers the screen. */
  error?: string;
  /** The tab shown first (else the first tab). */
  initialTab?: string;
}

export function BookingWorkflowModal({ title, status, tabs, footer, onClose, error, initialTab }: BookingWorkflowModalProps) {
  const [active, setActive] = useState(initialTab ?? tabs[0]?.id ?? '');
  const shown = tabs.find((t) => t.id === active) ?? tabs[0];
  return (
    <Modal title={title} onClose={onClose} footer={footer} error={error}>
      <StatusBadge label={status.label} tone={status.tone} />
      <div role="tablist" aria-label="Buchungsprozess">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            id={`booking-tab-${tab.id}`}
            aria-selected={tab.id === shown?.id}
            aria-controls={`booking-panel-${tab.id}`}
            onClick={() => setActive(tab.id)}
          >
            {tab.label}
          </button>
        ))}
      </div>
      {shown && (
        <div role="tabpanel" id={`booking-panel-${shown.id}`} aria-labelledby={`booking-tab-${shown.id}`}>
          {shown.content}
        </div>
      )}
    </Modal>
  );
}
