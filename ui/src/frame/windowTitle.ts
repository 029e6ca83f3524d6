import { useEffect } from 'react';

export const WINDOW_TITLE_WARNING = 'Vantorine-Fenstertitel konnte nicht aktualisiert werden.';

export function windowTitleFor(name: string | null | undefined): string {
  const trimmed = typeof name === 'string' ? name.trim() : '';
  return trimmed === '' ? 'Vantorine' : `Vantorine – ${trimmed}`;
}

export interface WindowTitleService {
  insideShell: boolean;
  setWindowTitle(title: string): Promise<void>;
}

/** Keeps the document title and, inside the desktop window, the native title. */
export function useWindowTitle(name: string | null | undefined, service?: WindowTitleService | null) {
  const title = windowTitleFor(name);
  useEffect(() => {
    document.title = title;
    if (!service || !service.insideShell) return;
    service.setWindowTitle(title).catch(() => {
      console.warn(WINDOW_TITLE_WARNING);
    });
  }, [title, service]);
}
