// The kit pieces that make long lists and narrow windows work: the windowed
// table, the count texts, the dialog's first focus and its return, and the
// success toast.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { ActionMenu, DenseTable, FileChoice, Modal, StatusToast, WindowedTable, WorklistActionRail, formatCount } from '.';
import { fittedTableWidth } from './WindowedTable';

afterEach(cleanup);

interface Row {
  id: string;
  text: string;
}

const rows = (n: number): Row[] => Array.from({ length: n }, (_, i) => ({ id: `r${i}`, text: `Zeile ${i}` }));

function frameOf(table: HTMLElement) {
  return table.closest('.ui-windowed-table') as HTMLDivElement;
}

/** Gives the table's frame a height, as a laid-out window would, and scrolls it. */
function layOut(frame: HTMLDivElement, height: number, scrollTop = 0) {
  Object.defineProperty(frame, 'clientHeight', { configurable: true, value: height });
  Object.defineProperty(frame, 'scrollHeight', { configurable: true, value: 10_000_000 });
  frame.scrollTop = scrollTop;
  fireEvent.scroll(frame);
}

const renderedTexts = (table: HTMLElement) =>
  within(table)
    .queryAllByRole('row')
    .filter((row) => row.getAttribute('aria-rowindex') !== '1' && !row.classList.contains('ui-table-spacer'))
    .map((row) => row.textContent);

describe('the width of a windowed table in its frame', () => {
  // Date, text, text, amount, status and the pinned actions.
  const columns = [{ width: '76px' }, {}, { width: '24%' }, { width: '116px' }, { width: '100px' }, { width: '212px' }];
  it.each<[string, number, string | undefined, number | null]>([
    ['a wide frame keeps the wanted least width', 1100, '950px', 950],
    ['a narrower frame fits the table into it: the text columns narrow, nothing lies under the actions', 700, '950px', 700],
    ['a frame below the fixed columns and two text columns scrolls by no more than it must', 600, '950px', 680],
    ['no wanted width: the table fits its frame', 700, undefined, 0],
    ['not laid out yet: the wanted width stands', 0, '950px', null],
  ])('%s', (_case, frame, minWidth, width) => {
    expect(fittedTableWidth(columns, frame, minWidth)).toBe(width);
  });
});

describe('DenseTable', () => {
  it.each<[string, string[], boolean | undefined, boolean]>([
    ['pins an action column by its heading', ['Nummer', 'Betrag', 'Aktion'], undefined, true],
    ['pins an actions column by its heading', ['Konto', 'Aktionen'], undefined, true],
    ['leaves a table without actions alone', ['Datum', 'Buchung', 'Betrag'], undefined, false],
    ['pins the last column when asked', ['Datum', 'Werkzeug'], true, true],
  ])('%s', (_case, columns, pin, pinned) => {
    const { container } = render(
      <DenseTable columns={columns} rows={[columns.map((c) => `${c} 1`)]} pinLastColumn={pin} />,
    );
    const last = `td:last-child, th:last-child`;
    expect(container.querySelector('.ui-dense-table-wrap')?.classList.contains('has-pinned-column')).toBe(pinned);
    expect(Array.from(container.querySelectorAll(last)).every((cell) => cell.classList.contains('ui-table-pinned'))).toBe(pinned);
  });
});

describe('WindowedTable', () => {
  it('renders only the rows of its frame, keeps the full length in the spacers and follows the scroll', () => {
    render(
      <WindowedTable
        label="Liste"
        columns={['Text', { label: 'Aktion', pinned: true }]}
        items={rows(50_000)}
        itemKey={(row) => row.id}
        rowHeight={50}
        overscan={2}
        renderCells={(row) => [row.text, <button type="button">Öffnen</button>]}
      />,
    );
    const table = screen.getByRole('table', { name: 'Liste' });
    expect(table.getAttribute('aria-rowcount')).toBe('50001');
    const frame = frameOf(table);
    act(() => layOut(frame, 500));
    expect(renderedTexts(table)).toHaveLength(12);
    expect(renderedTexts(table)[0]).toBe('Zeile 0Öffnen');

    act(() => layOut(frame, 500, 49_990 * 50));
    const shown = renderedTexts(table);
    expect(shown.at(-1)).toBe('Zeile 49999Öffnen');
    expect(shown.length).toBeLessThan(20);
    const spacers = Array.from(table.querySelectorAll<HTMLElement>('.ui-table-spacer'));
    const first = Number(table.querySelector('tbody tr[data-row-index]')?.getAttribute('data-row-index'));
    expect(spacers[0].style.height).toBe(`${first * 50}px`);
    // The action column is the pinned one, in the header and in each row.
    expect(within(table).getByRole('columnheader', { name: 'Aktion' }).className).toContain('ui-table-pinned');
    expect(within(table).getAllByRole('button', { name: 'Öffnen' })[0].closest('td')?.className).toContain('ui-table-pinned');
  });

  it('shows the rows of a list that became shorter while scrolled far down', () => {
    const props = {
      label: 'Liste',
      columns: ['Text'],
      itemKey: (row: Row) => row.id,
      rowHeight: 50,
      overscan: 2,
      renderCells: (row: Row) => [row.text],
    };
    const { rerender } = render(<WindowedTable {...props} items={rows(50_000)} />);
    const table = screen.getByRole('table', { name: 'Liste' });
    act(() => layOut(frameOf(table), 500, 40_000 * 50));
    rerender(<WindowedTable {...props} items={rows(30)} />);
    const shown = renderedTexts(table);
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.at(-1)).toBe('Zeile 29');
  });

  it('shows the empty text across all columns', () => {
    render(
      <WindowedTable label="Leer" columns={['A', 'B', 'C']} items={[]} itemKey={() => ''} rowHeight={40} renderCells={() => []} emptyMessage="Nichts da." />,
    );
    const cell = screen.getByText('Nichts da.');
    expect(cell.getAttribute('colspan')).toBe('3');
  });

  it('is reached by Tab, moved through with the arrow keys, Home and End, and opens with Enter', () => {
    const opened: string[] = [];
    function Selectable() {
      const [selected, setSelected] = useState<string | null>(null);
      return (
        <WindowedTable
          label="Liste"
          columns={['Text', 'Aktion']}
          items={rows(100)}
          itemKey={(row) => row.id}
          rowHeight={40}
          rowLabel={(row) => row.text}
          selectedKey={selected}
          onSelect={(row) => setSelected(row.id)}
          onOpen={(row) => opened.push(row.id)}
          renderCells={(row) => [row.text, <button type="button">Mehr</button>]}
        />
      );
    }
    render(<Selectable />);
    const first = screen.getByRole('row', { name: 'Zeile 0' });
    // One row of the table is in the Tab order at a time.
    expect(first.tabIndex).toBe(0);
    expect(screen.getByRole('row', { name: 'Zeile 1' }).tabIndex).toBe(-1);
    first.focus();
    fireEvent.keyDown(first, { key: 'ArrowDown' });
    const second = screen.getByRole('row', { name: 'Zeile 1' });
    expect(document.activeElement).toBe(second);
    expect(second.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(second, { key: 'End' });
    expect(document.activeElement).toBe(screen.getByRole('row', { name: 'Zeile 99' }));
    fireEvent.keyDown(document.activeElement as Element, { key: 'Enter' });
    expect(opened).toEqual(['r99']);
    fireEvent.keyDown(document.activeElement as Element, { key: 'Home' });
    expect(document.activeElement).toBe(screen.getByRole('row', { name: 'Zeile 0' }));
    // Keys on a row's own button stay the button's.
    const button = within(screen.getByRole('row', { name: 'Zeile 0' })).getByRole('button', { name: 'Mehr' });
    fireEvent.keyDown(button, { key: 'ArrowDown' });
    fireEvent.keyDown(button, { key: 'Enter' });
    expect(opened).toEqual(['r99']);
    expect(screen.getByRole('row', { name: 'Zeile 0' }).getAttribute('aria-selected')).toBe('true');
  });
});

describe('formatCount', () => {
  it.each([
    [0, '0 Einträge'],
    [1, '1 Eintrag'],
    [2, '2 Einträge'],
  ])('%d reads %j', (count, text) => {
    expect(formatCount(count, 'Eintrag', 'Einträge')).toBe(text);
  });

  it('groups a large count as de-CH writes it', () => {
    expect(formatCount(50_000, 'Eintrag', 'Einträge')).toMatch(/^50['’]000 Einträge$/);
  });
});

describe('dialog focus', () => {
  it('starts at the first visible field, never at a hidden file input', () => {
    render(
      <Modal title="Beleg" onClose={() => undefined}>
        <input type="file" hidden aria-label="Versteckt" />
        <FileChoice aria-label="Belegdatei" />
        <label>
          Datum
          <input aria-label="Datum" />
        </label>
      </Modal>,
    );
    expect(document.activeElement).toBe(screen.getByLabelText('Datum'));
  });

  it('gives the focus back to the menu that opened it when it closes', () => {
    function Opener() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <ActionMenu label="Aktionen für Miete" items={[{ label: 'Details', onSelect: () => setOpen(true) }]} />
          {open ? (
            <Modal title="Details" onClose={() => setOpen(false)}>
              <p>Miete</p>
            </Modal>
          ) : null}
        </>
      );
    }
    render(<Opener />);
    const trigger = screen.getByRole('button', { name: 'Aktionen für Miete' });
    fireEvent.click(trigger);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Details' }));
    const dialog = screen.getByRole('dialog', { name: 'Details' });
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Schliessen' }));
    expect(document.activeElement).toBe(trigger);
  });
});

describe('StatusToast', () => {
  it('shows a success as a status until it is closed', () => {
    const onClose = vi.fn();
    const { rerender } = render(<StatusToast text="Gespeichert." onClose={onClose} />);
    expect(screen.getByRole('status').textContent).toContain('Gespeichert.');
    fireEvent.click(screen.getByRole('button', { name: 'Schliessen' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(<StatusToast text="" />);
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('WorklistActionRail in a narrow window', () => {
  it('starts as icons with their labels as tooltips, and opens on request', () => {
    const original = window.matchMedia;
    window.matchMedia = ((query: string) => ({ matches: query === '(max-width: 1100px)' })) as unknown as typeof window.matchMedia;
    try {
      render(<WorklistActionRail title="Werkzeuge" actions={[{ label: 'Neue Ausgabe', icon: '+' }]} />);
      const rail = screen.getByRole('complementary', { name: 'Werkzeuge' });
      expect(rail.className).toContain('is-collapsed');
      const tool = screen.getByRole('button', { name: 'Neue Ausgabe' });
      expect(tool.getAttribute('title')).toBe('Neue Ausgabe');
      expect(tool.textContent).toBe('+');
      fireEvent.click(screen.getByRole('button', { name: 'Werkzeugleiste öffnen' }));
      expect(rail.className).not.toContain('is-collapsed');
    } finally {
      window.matchMedia = original;
    }
  });
});

describe('a column left out in a narrow frame', () => {
  it.each([
    [900, ['Datum', 'Buchung', 'Kontierung', 'Betrag'], ['01.04.', 'Miete', '6000 / 1020', 'CHF 10.00']],
    [600, ['Datum', 'Buchung', 'Betrag'], ['01.04.', 'Miete', 'CHF 10.00']],
  ])('in a frame of %i pixels shows %j with their cells', (width, headers, cells) => {
    const spy = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(width);
    try {
      render(
        <WindowedTable
          label="Journal"
          columns={[{ label: 'Datum' }, { label: 'Buchung' }, { label: 'Kontierung', hideBelow: 720 }, { label: 'Betrag', align: 'right' }]}
          items={[{ id: 'e1' }]}
          itemKey={(row) => row.id}
          rowHeight={40}
          renderCells={() => ['01.04.', 'Miete', '6000 / 1020', 'CHF 10.00']}
        />,
      );
      const table = screen.getByRole('table', { name: 'Journal' });
      expect(within(table).getAllByRole('columnheader').map((th) => th.textContent)).toEqual(headers);
      expect(within(table).getAllByRole('cell').map((td) => td.textContent)).toEqual(cells);
    } finally {
      spy.mockRestore();
    }
  });
});
