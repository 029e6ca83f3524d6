import { afterEach, describe, expect, it, vi } from 'vitest';
import { StrictMode } from 'react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { RESTORE_APPLIED_TEXTS, RestoreAppliedNotice, formatBackupDate, restoreAppliedText } from './RestoreAppliedNotice';

afterEach(cleanup);

describe('the notice of an applied restore', () => {
  it.each([
    ['2026-03-14T09:30:00.000Z', 'Die Wiederherstellung der Sicherung vom 14.03.2026 wurde angewendet.'],
    // Late in the evening in Zurich is already the next day in UTC: the Swiss day counts.
    ['2026-03-14T23:30:00Z', 'Die Wiederherstellung der Sicherung vom 15.03.2026 wurde angewendet.'],
    ['2026-07-01T21:59:59.999+00:00', 'Die Wiederherstellung der Sicherung vom 01.07.2026 wurde angewendet.'],
    [null, RESTORE_APPLIED_TEXTS.undated],
    ['kein Datum', RESTORE_APPLIED_TEXTS.undated],
  ])('says which backup is in force for %s', (backupCreatedAt, text) => {
    expect(restoreAppliedText({ appliedAt: '2026-03-20T08:00:00.000Z', backupCreatedAt })).toBe(text);
  });

  it('formats no date out of a text that is none', () => {
    expect(formatBackupDate('')).toBeNull();
  });

  it('takes the notice once, shows it until dismissed and then nothing', async () => {
    const take = vi.fn().mockResolvedValue({ appliedAt: '2026-03-20T08:00:00.000Z', backupCreatedAt: '2026-03-14T09:30:00.000Z' });
    const { rerender } = render(
      <StrictMode>
        <RestoreAppliedNotice take={take} />
      </StrictMode>,
    );
    const notice = await screen.findByRole('status');
    expect(notice.textContent).toContain('Die Wiederherstellung der Sicherung vom 14.03.2026 wurde angewendet.');
    fireEvent.click(screen.getByRole('button', { name: RESTORE_APPLIED_TEXTS.dismissLabel }));
    expect(screen.queryByRole('status')).toBeNull();
    rerender(
      <StrictMode>
        <RestoreAppliedNotice take={take} />
      </StrictMode>,
    );
    expect(screen.queryByRole('status')).toBeNull();
    expect(take).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no notice', () => Promise.resolve(null)],
    ['a failed look-up', () => Promise.reject(new Error('Die lokale Wiederherstellung ist gesperrt.'))],
  ])('shows nothing for %s', async (_name, take) => {
    const { container } = render(<RestoreAppliedNotice take={take} />);
    await act(async () => {
      await Promise.resolve();
    });
    expect(container.innerHTML).toBe('');
  });
});
