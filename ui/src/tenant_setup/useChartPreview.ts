import { useEffect, useRef, useState } from 'react';
import type { ChartAccount, ChartSelection } from '../chart/chartTexts';

export type { ChartAccount, ChartSelection };

export interface ResolvedChart {
  label?: string;
  accounts: ChartAccount[];
  activationBlockers?: string[];
  notices?: string[];
}

export type ChartPreview =
  | { state: 'idle' }
  | { state: 'loading' }
  | { state: 'ready'; chart: ResolvedChart }
  | { state: 'failed'; message: string };

function selectionKey(selection: ChartSelection | null): string {
  return selection ? JSON.stringify(selection) : '';
}

/**
 * The preview of the chosen template. Answers arrive in any order; only the
 * answer that belongs to the selection still shown is kept.
 */
export function useChartPreview(
  preview: ((selection: ChartSelection) => Promise<unknown>) | null,
  selection: ChartSelection | null,
): ChartPreview {
  const [result, setResult] = useState<ChartPreview>({ state: 'idle' });
  const current = useRef('');
  const key = selectionKey(selection);

  useEffect(() => {
    current.current = key;
    if (!selection || !preview) {
      setResult({ state: 'idle' });
      return;
    }
    setResult({ state: 'loading' });
    preview(selection).then(
      (answer) => {
        if (current.current !== key) return;
        const chart = answer as ResolvedChart | null;
        if (!chart || !Array.isArray(chart.accounts)) setResult({ state: 'failed', message: '' });
        else setResult({ state: 'ready', chart });
      },
      (error: unknown) => {
        if (current.current !== key) return;
        setResult({ state: 'failed', message: typeof error === 'string' ? error : '' });
      },
    );
    // The key stands for the selection's content.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, preview]);

  return result;
}
