import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { AccountPicker } from './AccountPicker';
import { ActionMenu } from './ActionMenu';
import { AttachmentPreviewModal } from './AttachmentPreviewModal';
import { AttachmentReadonlyList } from './AttachmentReadonlyList';
import { BookingImpactPreview } from './BookingImpactPreview';
import { DenseTable } from './DenseTable';
import { ExpandableCard } from './ExpandableCard';
import { Modal } from './Modal';
import { Notice } from './Notice';
import { StatusBadge } from './StatusBadge';
import { WorklistActionRail } from './WorklistActionRail';
import { WorklistTableToolbar } from './WorklistTableToolbar';

afterEach(cleanup);

describe('ActionMenu', () => {
  it('renders nothing when every item is disabled without a reason', () => {
    const { container } = render(
      <ActionMenu items={[{ label: 'Löschen', onSelect: () => {}, disabled: true }, { label: 'B', onSelect: () => {}, disabled: true, disabledReason: '  ' }]} />,
    );
    expect(container.innerHTML).toBe('');
  });

  it('lists a disabled item with its reason, runs a chosen item and closes', () => {
    const chosen = vi.fn();
    const { container } = render(
      <ActionMenu
        items={[
          { label: 'Exportieren', onSelect: chosen },
          { label: 'Löschen', onSelect: () => {}, disabled: true, disabledReason: 'Bereits gebucht.' },
        ]}
      />,
    );
    const trigger = screen.getByRole('button', { name: 'Weitere Aktionen' });
    expect(trigger.getAttribute('aria-haspopup')).toBe('menu');
    expect(trigger.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(trigger);
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    // The panel lives in the document body, outside any scroll container.
    expect(container.querySelector('.ui-action-menu-items')).toBeNull();
    expect(document.body.querySelector(':scope > .ui-action-menu-items')?.getAttribute('role')).toBe('menu');
    const disabled = screen.getByRole('menuitem', { name: 'Löschen' }) as HTMLButtonElement;
    expect(disabled.disabled).toBe(true);
    expect(disabled.parentElement?.getAttribute('role')).toBe('none');
    expect(disabled.parentElement?.querySelector('small')?.textContent).toBe('Bereits gebucht.');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Exportieren' }));
    expect(chosen).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on a pointer press outside', () => {
    render(
      <div>
        <p>aussen</p>
        <ActionMenu items={[{ label: 'A', onSelect: () => {} }]} />
      </div>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Aktionen' }));
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.mouseDown(screen.getByText('aussen'));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('lets a controlling parent rule the open state and only reports changes', () => {
    const changed = vi.fn();
    render(<ActionMenu open={false} onOpenChange={changed} items={[{ label: 'A', onSelect: () => {} }]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Aktionen' }));
    expect(changed).toHaveBeenCalledWith(true);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('DenseTable', () => {
  it('spans the empty text across all columns', () => {
    const { container } = render(<DenseTable columns={['Datum', 'Text', 'Betrag']} rows={[]} />);
    const cell = container.querySelector('tbody td') as HTMLTableCellElement;
    expect(cell.colSpan).toBe(3);
    expect(cell.textContent).toBe('Keine Einträge vorhanden.');
    expect(container.querySelector('table')?.className).toBe('ui-dense-table ui-work-table');
    expect(container.firstElementChild?.className).toBe('ui-dense-table-wrap');
  });

  it('marks only clickable record rows as selectable rows', () => {
    const clicked = vi.fn();
    const { container } = render(
      <DenseTable
        columns={['A']}
        rows={[['plain'], { key: 'r1', cells: ['eins'], onClick: clicked, selected: true, label: 'Zeile eins' }, { key: 'r2', cells: ['zwei'] }]}
      />,
    );
    const rows = container.querySelectorAll('tbody tr');
    expect(rows[0].getAttribute('class')).toBeNull();
    expect(rows[1].className).toBe('ui-dense-table-row is-selected');
    expect(rows[1].getAttribute('aria-selected')).toBe('true');
    expect(rows[1].getAttribute('aria-label')).toBe('Zeile eins');
    expect(rows[2].getAttribute('aria-selected')).toBeNull();
    fireEvent.click(rows[1]);
    expect(clicked).toHaveBeenCalled();
  });
});

describe('AccountPicker', () => {
  const entries = (onSelect = () => {}) => [
    { number: '1020', name: 'Bank', label: '1020 – Bank', onSelect },
    { number: '1000', name: 'Kasse', label: '1000 – Kasse', onSelect, disabled: true, disabledReason: 'Gesperrt.' },
    { number: '2000', name: 'Kreditoren', label: '2000 – Kreditoren', onSelect, disabled: true },
  ];

  it('filters case-insensitively and hides disabled entries without a reason', () => {
    render(<AccountPicker accounts={entries()} query="  BANK " selectedLabel="1020 – Bank" />);
    const options = screen.getAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual(['1020 – Bank']);
    expect(options[0].getAttribute('aria-selected')).toBe('true');
    fireEvent.change(screen.getByPlaceholderText('Nummer oder Kontobezeichnung'), { target: { value: '' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['1020 – Bank', '1000 – Kasse']);
    fireEvent.change(screen.getByPlaceholderText('Nummer oder Kontobezeichnung'), { target: { value: '9' } });
    expect(screen.getByText('Keine Konten verfügbar.')).toBeTruthy();
  });

  it('opens the compact popover from the keyboard, focuses the search and returns focus on choice', () => {
    const chosen = vi.fn();
    const { container } = render(<AccountPicker accounts={entries(chosen)} compact />);
    expect(container.firstElementChild?.className).toBe('ui-account-picker is-compact');
    const trigger = screen.getByRole('combobox');
    expect(trigger.textContent).toBe('Konto wählen');
    expect(trigger.getAttribute('aria-haspopup')).toBe('listbox');
    fireEvent.keyDown(trigger, { key: 'ArrowDown' });
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    expect(trigger.getAttribute('aria-controls')).toBe(screen.getByRole('listbox').id);
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Nummer oder Kontobezeichnung'));
    fireEvent.click(screen.getByRole('option', { name: '1020 – Bank' }));
    expect(chosen).toHaveBeenCalled();
    expect(container.querySelector('.ui-account-picker-popover')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it.each([
    ['the only match', 'bank', '1020 – Bank'],
    ['nothing when the only match is locked', 'kasse', null],
    ['nothing while two match', '10', null],
    ['nothing without a match', 'xyz', null],
  ])('chooses on Enter %s, and never submits the form around it', (_name, typed, expected) => {
    const chosen: string[] = [];
    const submitted = vi.fn((event: { preventDefault: () => void }) => event.preventDefault());
    const accounts = [
      ...entries().map((entry) => ({ ...entry, onSelect: () => chosen.push(entry.label) })),
      { number: '1010', name: 'Post', label: '1010 – Post', onSelect: () => chosen.push('1010 – Post') },
    ];
    render(
      <form onSubmit={submitted}>
        <AccountPicker accounts={accounts} compact />
      </form>,
    );
    fireEvent.click(screen.getByRole('combobox'));
    const search = screen.getByPlaceholderText('Nummer oder Kontobezeichnung');
    fireEvent.change(search, { target: { value: typed } });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(chosen).toEqual(expected ? [expected] : []);
    expect(submitted).not.toHaveBeenCalled();
    if (expected) expect(document.activeElement).toBe(screen.getByRole('combobox'));
  });
});

describe('Modal and small components', () => {
  it('gives the dialog its size class, role and close button', () => {
    const closed = vi.fn();
    render(<Modal title="Beleg" size="confirm" onClose={closed} footer={<button type="button">OK</button>}>Inhalt</Modal>);
    const dialog = screen.getByRole('dialog', { name: 'Beleg' });
    expect(dialog.className).toBe('ui-modal ui-modal-confirm');
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.getAttribute('data-size')).toBe('confirm');
    expect(dialog.parentElement?.className).toBe('ui-modal-backdrop');
    expect(dialog.querySelector('footer.ui-modal-footer')).toBeTruthy();
    fireEvent.click(dialog.parentElement as HTMLElement);
    expect(closed).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Schliessen' }));
    expect(closed).toHaveBeenCalledTimes(1);
    // Escape closes it like its close button.
    fireEvent.keyDown(screen.getByRole('button', { name: 'OK' }), { key: 'Escape' });
    expect(closed).toHaveBeenCalledTimes(2);
  });

  it('stays open on Escape while it has no close (its action runs), and while a menu in it is open', () => {
    const closed = vi.fn();
    const { rerender } = render(<Modal title="Beleg">Inhalt</Modal>);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    rerender(
      <Modal title="Beleg" onClose={closed}>
        <ActionMenu label="Weitere Aktionen" items={[{ label: 'Details', onSelect: () => undefined }]} />
      </Modal>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Aktionen' }));
    fireEvent.keyDown(screen.getByRole('menuitem', { name: 'Details' }), { key: 'Escape' });
    expect(closed).not.toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the opener itself', false],
    ['the opener drawn anew while the dialog was open', true],
  ])('gives the focus back to %s after Escape', (_case, redrawn) => {
    function Page() {
      const [open, setOpen] = useState(false);
      const [round, setRound] = useState(0);
      return (
        <main>
          <button type="button" key={round} aria-label="Beleg öffnen" onClick={() => setOpen(true)}>
            Öffnen
          </button>
          {open ? (
            <Modal title="Beleg" onClose={() => setOpen(false)}>
              <button type="button" onClick={() => setRound((r) => r + 1)}>
                Neu laden
              </button>
            </Modal>
          ) : null}
        </main>
      );
    }
    render(<Page />);
    const opener = screen.getByRole('button', { name: 'Beleg öffnen' });
    opener.focus();
    fireEvent.click(opener);
    if (redrawn) fireEvent.click(screen.getByRole('button', { name: 'Neu laden' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Beleg öffnen' }));
    expect(document.activeElement).not.toBe(document.body);
  });

  it('adds no size class for an unknown size', () => {
    render(<Modal title="X" size="medium" className="extra" />);
    expect(screen.getByRole('dialog').className).toBe('ui-modal extra');
  });

  it('tones badges and cards through their state class', () => {
    const { container } = render(
      <>
        <StatusBadge label="Offen" tone="warning" />
        <ExpandableCard title="Entwürfe" count={0} icon="✎" tone="info" className="x" open>
          body
        </ExpandableCard>
      </>,
    );
    expect(container.querySelector('span')?.className).toBe('ui-status-badge is-warning');
    const card = container.querySelector('details') as HTMLDetailsElement;
    expect(card.className).toBe('ui-expandable-card is-info x');
    expect(card.open).toBe(true);
    expect(card.querySelector('.ui-expandable-card-count')?.textContent).toBe('0');
    expect(card.querySelector('.ui-expandable-card-icon')?.getAttribute('aria-hidden')).toBe('true');
  });

  it('shows the impact preview lines with arrows and the note', () => {
    const { container } = render(
      <BookingImpactPreview
        impacts={[{ accountId: 'a', amountMinor: 500, direction: 'decrease', label: 'Abnahme 1020 – Bank' }]}
        incompleteReason="Gegenkonto fehlt."
      />,
    );
    const section = screen.getByRole('region', { name: 'Kontenwirkung' });
    expect(section.className).toBe('booking-impact-preview is-incomplete');
    expect(section.getAttribute('aria-live')).toBe('polite');
    const line = container.querySelector('li') as HTMLElement;
    expect(line.className).toBe('is-decrease');
    expect(line.textContent).toContain('↘');
    expect(line.querySelector('strong')?.textContent?.replace(/\s/g, ' ')).toBe('CHF 5.00');
    expect(container.querySelector('.booking-impact-preview-note')?.textContent).toContain('Gegenkonto fehlt.');
  });
});

describe('WorklistActionRail', () => {
  it('toggles between expanded and collapsed with matching labels', () => {
    const changed = vi.fn();
    const { container } = render(
      <WorklistActionRail
        title="Werkzeuge"
        onCollapsedChange={changed}
        actions={[{ label: 'Löschen', icon: '×', tone: 'danger', disabled: true, disabledReason: 'Gebucht.' }, { label: 'Neu', icon: '+' }]}
      />,
    );
    const toggle = screen.getByRole('button', { name: 'Werkzeugleiste minimieren' });
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(screen.getByRole('heading', { name: 'Werkzeuge' })).toBeTruthy();
    const danger = screen.getByRole('button', { name: 'Löschen' });
    expect(danger.getAttribute('data-tone')).toBe('danger');
    expect(danger.getAttribute('title')).toBe('Gebucht.');
    expect(screen.getByRole('button', { name: 'Neu' }).getAttribute('data-tone')).toBe('secondary');
    fireEvent.click(toggle);
    expect(changed).toHaveBeenCalledWith(true);
    expect(container.firstElementChild?.className).toBe('ui-worklist-action-rail is-collapsed');
    expect(screen.getByRole('button', { name: 'Werkzeugleiste öffnen' })).toBeTruthy();
    expect(screen.queryByRole('heading')).toBeNull();
  });
});

describe('WorklistTableToolbar', () => {
  it('disables "Alle Filter" without panel or callback', () => {
    render(<WorklistTableToolbar query="" onQueryChange={() => {}} />);
    const button = screen.getByRole('button', { name: 'Alle Filter' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.getAttribute('aria-expanded')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Neu' })).toBeNull();
  });

  it('opens the panel, reports it and shows active filters with reset', () => {
    const opened = vi.fn();
    const reset = vi.fn();
    const query = vi.fn();
    const { container } = render(
      <WorklistTableToolbar
        query="abc"
        onQueryChange={query}
        activeFilters={['Status: Offen']}
        onResetFilters={reset}
        allFiltersPanel={<p>Panel</p>}
        onAllFiltersOpenChange={opened}
        onCreate={() => {}}
      />,
    );
    expect(container.querySelector('.ui-worklist-table-toolbar')?.getAttribute('aria-label')).toBe('Tabellenwerkzeuge');
    fireEvent.change(screen.getByPlaceholderText('Suchen in Tabelle …'), { target: { value: 'x' } });
    expect(query).toHaveBeenCalledWith('x');
    fireEvent.click(screen.getByRole('button', { name: 'Filter zurücksetzen' }));
    expect(reset).toHaveBeenCalled();
    const all = screen.getByRole('button', { name: 'Alle Filter' });
    expect(all.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(all);
    expect(opened).toHaveBeenCalledWith(true);
    expect(container.querySelector('section.ui-worklist-all-filters')?.textContent).toBe('Panel');
    expect(screen.getByRole('button', { name: 'Neu' }).getAttribute('data-tone')).toBe('primary');
  });
});

describe('attachments', () => {
  const pdf = { attachmentId: 'x1', originalFileName: 'rechnung.pdf', mediaType: 'application/pdf', plaintextSize: 2048 };

  it('lists files with type and size, and offers export through a menu', () => {
    const exported = vi.fn();
    render(<AttachmentReadonlyList attachments={[pdf]} onView={() => {}} onExport={exported} />);
    expect(screen.getByRole('region', { name: 'Belege' })).toBeTruthy();
    expect(screen.getByText('PDF · 2 KB')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Weitere Aktionen für rechnung.pdf' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Exportieren' }));
    expect(exported).toHaveBeenCalledWith(pdf);
  });

  it('renders nothing for an empty list', () => {
    const { container } = render(<AttachmentReadonlyList attachments={[]} />);
    expect(container.innerHTML).toBe('');
  });

  it('previews through an object URL that is revoked on replace and on close', () => {
    const created: string[] = [];
    const revoked: string[] = [];
    let n = 0;
    const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
    URL.createObjectURL = () => {
      const url = `blob:test/${++n}`;
      created.push(url);
      return url;
    };
    URL.revokeObjectURL = (url: string) => {
      revoked.push(url);
    };
    try {
      const first = new Uint8Array([1, 2, 3]);
      const view = render(<AttachmentPreviewModal attachment={pdf} bytes={first} onClose={() => {}} />);
      const frame = view.container.querySelector('iframe.attachment-preview-pdf') as HTMLIFrameElement;
      expect(frame.getAttribute('src')).toBe(created.at(-1));
      expect(frame.title).toBe('Vorschau rechnung.pdf');
      const firstUrl = created.at(-1);
      act(() => {
        view.rerender(<AttachmentPreviewModal attachment={pdf} bytes={new Uint8Array([4])} onClose={() => {}} />);
      });
      expect(revoked).toContain(firstUrl);
      const secondUrl = created.at(-1);
      view.unmount();
      expect(revoked).toContain(secondUrl);
      expect(created.every((url) => revoked.includes(url))).toBe(true);
    } finally {
      URL.createObjectURL = original.create;
      URL.revokeObjectURL = original.revoke;
    }
  });
});

describe('Modal focus and failures', () => {
  it('moves the focus into the dialog, keeps Tab inside and shows its own failure focused', () => {
    const { rerender } = render(
      <>
        <button type="button">Draussen</button>
        <Modal title="Dialog" onClose={() => undefined} footer={<button type="button">Speichern</button>}>
          <label>
            Name
            <input aria-label="Name" />
          </label>
        </Modal>
      </>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Dialog' });
    expect(document.activeElement).toBe(screen.getByLabelText('Name'));
    const save = screen.getByRole('button', { name: 'Speichern' });
    save.focus();
    fireEvent.keyDown(save, { key: 'Tab' });
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Schliessen' }));
    fireEvent.keyDown(document.activeElement as Element, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(save);

    rerender(
      <>
        <button type="button">Draussen</button>
        <Modal title="Dialog" onClose={() => undefined} error="Das Buchungsdatum liegt nicht im aktiven offenen Geschäftsjahr.">
          <input aria-label="Name" />
        </Modal>
      </>,
    );
    const notice = screen.getByRole('alert');
    expect(dialog.contains(notice)).toBe(true);
    expect(document.activeElement).toBe(notice);
  });
});

describe('Notice', () => {
  it.each([
    ['error', 'alert', 'desktop-notice is-error'],
    ['warning', 'alert', 'desktop-notice is-warning'],
    ['status', 'status', 'desktop-notice'],
    ['success', 'status', 'desktop-notice is-success'],
  ] as const)('reads a %s out as %s with its colour', (kind, role, classes) => {
    render(
      <Notice kind={kind} className="own" reach="none">
        Text
      </Notice>,
    );
    const notice = screen.getByRole(role);
    expect(notice.className).toBe(`${classes} own`);
    expect(notice.tagName).toBe('P');
    expect(notice.hasAttribute('tabindex')).toBe(false);
  });

  it('has no live role when it stands as part of the page and takes no focus as it appears; a polite warning is a status line', () => {
    const Screen = ({ shown }: { shown: boolean }) => (
      <>
        <input aria-label="Betrag" />
        {shown ? (
          <Notice kind="error" live="off" className="own">
            Blockiert.
          </Notice>
        ) : null}
        <Notice kind="status" live="off">
          Hinweis
        </Notice>
      </>
    );
    const { rerender } = render(<Screen shown={false} />);
    const field = screen.getByLabelText('Betrag');
    field.focus();
    rerender(<Screen shown />);
    expect(document.activeElement).toBe(field);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
    const standing = screen.getByText('Blockiert.');
    expect(standing.className).toBe('desktop-notice is-error own');
    expect(standing.hasAttribute('role') || standing.hasAttribute('tabindex')).toBe(false);
    expect(screen.getByText('Hinweis').className).toBe('desktop-notice');
    cleanup();
    render(
      <Notice kind="warning" live="polite">
        Wird abgeschlossen.
      </Notice>,
    );
    expect(screen.getByRole('status').className).toBe('desktop-notice is-warning');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('brings an error to the user when its text appears or changes, and leaves the focus where it is otherwise', () => {
    const Screen = ({ error, status }: { error: string; status: string }) => (
      <>
        <input aria-label="Betrag" />
        {status ? <Notice kind="status">{status}</Notice> : null}
        {error ? (
          <Notice kind="error" as="div">
            {error}
          </Notice>
        ) : null}
        <Notice kind="error" reach="none">
          Beim Feld
        </Notice>
      </>
    );
    const { rerender } = render(<Screen error="" status="" />);
    const field = screen.getByLabelText('Betrag');
    field.focus();
    rerender(<Screen error="" status="Gespeichert." />);
    expect(document.activeElement).toBe(field);
    rerender(<Screen error="Der Betrag fehlt." status="" />);
    const first = screen.getByText('Der Betrag fehlt.');
    expect(first.tagName).toBe('DIV');
    expect(document.activeElement).toBe(first);
    field.focus();
    rerender(<Screen error="Das Datum fehlt." status="" />);
    expect(document.activeElement).toBe(screen.getByText('Das Datum fehlt.'));
  });
});
