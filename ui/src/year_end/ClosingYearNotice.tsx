// Its look (year-end-closing-notice) stands in yearEnd.css, which the close panel brings into the page.
import type { ReactNode } from 'react';
import { Notice } from '../kit/Notice';
import { useYearEndRoads } from './yearEndRoads';

/** The back end's refusal of a screen that needs an open working year. */
export const MISSING_YEAR_TEXT = 'Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.';

export function closingYearText(label: string): string {
  return `Das ${label} wird gerade abgeschlossen: Speichern Sie zuerst sein Jahresarchiv, danach arbeiten Sie hier im Folgejahr weiter.`;
}

/**
 * What stands of a refusal beside the closing sentence: the refusal without
 * the general "no valid fiscal year" sentence (a screen's own lead-in, as
 * "Die Zahlung konnte nicht gespeichert werden."), or null when the refusal
 * is not that one.
 */
export function closingLeadIn(text: string | null | undefined): string | null {
  const trimmed = (text ?? '').trim();
  if (!trimmed.includes(MISSING_YEAR_TEXT)) return null;
  return trimmed.replace(MISSING_YEAR_TEXT, '').replace(/\s+/g, ' ').trim();
}

/**
 * A refusal as a screen without the notice shows it while the working year's
 * close waits for its archive: the closing sentence in place of the general
 * "no valid fiscal year" one. Any other text, or no waiting close, stays.
 */
export function closingYearRefusal(text: string, closing: { label: string } | null | undefined): string {
  const leadIn = closingLeadIn(text);
  if (!closing || leadIn === null) return text;
  return [leadIn, closingYearText(closing.label)].filter((part) => part !== '').join(' ');
}

/**
 * A screen's refusal "no valid fiscal year" read as what it is while the
 * working year's close waits for its archive: the closing sentence in its
 * place (one sentence, the true one; a screen's own lead-in stays) with the
 * road to the close. Any other text, or no waiting close, shows `children`
 * unchanged.
 */
export function ClosingYearNotice({ text, children }: { text: string | null | undefined; children: ReactNode }) {
  const roads = useYearEndRoads();
  const closing = roads?.closingYear;
  const leadIn = closingLeadIn(text);
  if (!roads || !closing || leadIn === null) return <>{children}</>;
  return (
    <Notice kind="warning" as="div" className="year-end-closing-notice" live="polite">
      {leadIn !== '' ? <p>{leadIn}</p> : null}
      <p>{closingYearText(closing.label)}</p>
      <button type="button" onClick={roads.openYearEndClose}>
        Zum Jahresabschluss
      </button>
    </Notice>
  );
}
