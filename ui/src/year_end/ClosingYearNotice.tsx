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
 * A screen's refusal "no valid fiscal year" read as what it is while the
 * working year's close waits for its archive: that sentence with the road to
 * the close. Any other text, or no waiting close, shows `children` unchanged.
 */
export function ClosingYearNotice({ text, children }: { text: string | null | undefined; children: ReactNode }) {
  const roads = useYearEndRoads();
  const closing = roads?.closingYear;
  if (!roads || !closing || (text ?? '').trim() !== MISSING_YEAR_TEXT) return <>{children}</>;
  return (
    <Notice kind="warning" as="div" className="year-end-closing-notice" live="polite">
      <p>{closingYearText(closing.label)}</p>
      <button type="button" onClick={roads.openYearEndClose}>
        Zum Jahresabschluss
      </button>
    </Notice>
  );
}
