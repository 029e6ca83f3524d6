import type { ImpactLine } from './bookingImpact';
import { MarkIcon } from './MarkIcon';
import { formatMoney } from './money';

export interface BookingImpactPreviewProps {
  impacts: ImpactLine[];
  incompleteReason?: string;
}

export function BookingImpactPreview({ impacts, incompleteReason }: BookingImpactPreviewProps) {
  const className = incompleteReason ? 'booking-impact-preview is-incomplete' : 'booking-impact-preview';
  return (
    <section className={className} aria-label="Kontenwirkung" aria-live="polite">
      <p className="booking-impact-preview-heading">Kontenwirkung</p>
      {impacts.length > 0 ? (
        <ul>
          {impacts.map((impact) => (
            <li key={impact.accountId} className={impact.direction === 'increase' ? 'is-increase' : 'is-decrease'}>
              <span aria-hidden="true">{impact.direction === 'increase' ? '↗' : '↘'}</span>
              <span>{impact.label}</span>
              <strong>{formatMoney(impact.amountMinor)}</strong>
            </li>
          ))}
        </ul>
      ) : null}
      {incompleteReason ? (
        <p className="booking-impact-preview-note">
          <MarkIcon name="info" /> {incompleteReason}
        </p>
      ) : null}
    </section>
  );
}
