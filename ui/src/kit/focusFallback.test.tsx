import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from './Modal';
import { useFocusFallback } from './useFocusFallback';
import { focusUntouchedSince } from './focusKeeper';

afterEach(cleanup);

// A control whose action takes it away (removed), or locks it (locked), while it has the focus.
function Vanishing({ how }: { how: 'removed' | 'locked' }) {
  const [done, setDone] = useState(false);
  if (how === 'removed' && done) return <p>Storniert.</p>;
  return (
    <button type="button" disabled={done} onClick={() => setDone(true)}>
      Stornieren
    </button>
  );
}

function List() {
  const panel = useRef<HTMLElement>(null);
  useFocusFallback(panel);
  return (
    <section ref={panel} aria-label="Ausgaben">
      <Vanishing how="removed" />
    </section>
  );
}

// The keepers look a task after a focus change or a mutation; two turns of the timer queue let them.
const settle = () =>
  act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

describe('the focus never falls to the page body', () => {
  it('a dialog takes it back from a control that went away under it, and Escape still closes', async () => {
    const onClose = vi.fn();
    render(
      <Modal title="Ausgabe – Details" onClose={onClose}>
        <Vanishing how="removed" />
      </Modal>,
    );
    const button = screen.getByRole('button', { name: 'Stornieren' });
    button.focus();
    fireEvent.click(button);
    await settle();
    const dialog = screen.getByRole('dialog', { name: 'Ausgabe – Details' });
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a list takes it back when the row control that had it goes away', async () => {
    render(<List />);
    const button = screen.getByRole('button', { name: 'Stornieren' });
    button.focus();
    fireEvent.click(button);
    await settle();
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'Ausgaben' }));
  });

  // Between the old field's focusout and the new field's focus the browser
  // leaves the focus on the body, and microtasks run in that gap; the
  // keepers must leave a move the user began alone.
  it.each([
    ['a dialog', 'dialog'],
    ['a list', 'list'],
  ])('%s leaves a focus move begun by the user where the user put it', async (_case, where) => {
    const Fields = () => (
      <>
        <input aria-label="Rechnungsnummer" />
        <input aria-label="Betrag (CHF)" />
      </>
    );
    function Region() {
      const panel = useRef<HTMLElement>(null);
      useFocusFallback(panel);
      return (
        <section ref={panel} aria-label="Ausgaben">
          <Fields />
        </section>
      );
    }
    render(
      where === 'dialog' ? (
        <Modal title="Neue Lieferantenrechnung" onClose={() => undefined}>
          <Fields />
        </Modal>
      ) : (
        <Region />
      ),
    );
    const first = screen.getByRole('textbox', { name: 'Rechnungsnummer' });
    const second = screen.getByRole('textbox', { name: 'Betrag (CHF)' });
    first.focus();
    first.blur();
    expect(document.activeElement).toBe(document.body);
    await Promise.resolve();
    await Promise.resolve();
    // The browser has not yet focused the new field: nothing may have taken the focus in between.
    expect(document.activeElement).toBe(document.body);
    second.focus();
    await settle();
    expect(document.activeElement).toBe(second);
  });

  it('a list leaves the focus alone once the user pressed outside it', async () => {
    render(
      <>
        <List />
        <p>Text ohne Bedienelement</p>
      </>,
    );
    const button = screen.getByRole('button', { name: 'Stornieren' });
    button.focus();
    fireEvent.pointerDown(screen.getByText('Text ohne Bedienelement'));
    button.blur();
    fireEvent.click(button);
    await settle();
    expect(document.activeElement).toBe(document.body);
  });
});

// A button locked while its action runs, unlocked from outside (the action's answer).
let unlockSave: () => void = () => undefined;
function Saving() {
  const [running, setRunning] = useState(false);
  unlockSave = () => setRunning(false);
  return (
    <>
      <input aria-label="Betrag (CHF)" />
      <p>Text ohne Bedienelement</p>
      <button type="button" disabled={running} onClick={() => setRunning(true)}>
        Als Entwurf speichern
      </button>
    </>
  );
}

function SavingRegion() {
  const panel = useRef<HTMLElement>(null);
  useFocusFallback(panel);
  return (
    <section ref={panel} aria-label="Ausgaben">
      <Saving />
    </section>
  );
}

describe('a control locked while it has the focus', () => {
  const holders = [
    ['a dialog', () => render(<Modal title="Neue Lieferantenrechnung" onClose={() => undefined}><Saving /></Modal>), 'dialog', 'Neue Lieferantenrechnung'],
    ['a part of a page', () => render(<SavingRegion />), 'region', 'Ausgaben'],
  ] as const;

  // The browser drops the focus of a control that is disabled under it
  // (jsdom does not: the focus is dropped by hand, before the lock).
  const pressSave = async () => {
    const save = screen.getByRole('button', { name: 'Als Entwurf speichern' });
    save.focus();
    save.blur();
    fireEvent.click(save);
    await settle();
    return save;
  };

  it.each(holders)('in %s gets the focus back once unlocked', async (_case, show, role, name) => {
    show();
    const save = await pressSave();
    expect(document.activeElement).toBe(screen.getByRole(role, { name }));
    await act(async () => unlockSave());
    await settle();
    expect(document.activeElement).toBe(save);
  });

  it.each(holders)('in %s leaves the focus where the user went on meanwhile', async (_case, show, role, name) => {
    show();
    await pressSave();
    const holder = screen.getByRole(role, { name });
    // A press on text: the focus stays on the holder, yet it is the user's now.
    fireEvent.pointerDown(screen.getByText('Text ohne Bedienelement'));
    await act(async () => unlockSave());
    await settle();
    expect(document.activeElement).toBe(holder);
    // A field the user went to.
    await pressSave();
    const field = screen.getByRole('textbox', { name: 'Betrag (CHF)' });
    field.focus();
    await act(async () => unlockSave());
    await settle();
    expect(document.activeElement).toBe(field);
  });

  it('that opened a dialog: the page part around it holds the focus after the dialog, and the opener gets it once unlocked', async () => {
    let unlockOpener: () => void = () => undefined;
    function Journal() {
      const [open, setOpen] = useState(false);
      const [loading, setLoading] = useState(false);
      unlockOpener = () => setLoading(false);
      return (
        <section aria-label="Journal">
          <aside aria-label="Werkzeuge">
            <button type="button" disabled={loading} onClick={() => setOpen(true)}>
              Neue Buchung
            </button>
          </aside>
          {open ? (
            <Modal title="Neue Buchung erfassen" onClose={() => setOpen(false)}>
              <input aria-label="Buchungstext" />
              <button
                type="button"
                onClick={() => {
                  // Booked: the dialog closes while the journal reads again, its tools locked.
                  setOpen(false);
                  setLoading(true);
                }}
              >
                Definitiv buchen
              </button>
            </Modal>
          ) : null}
        </section>
      );
    }
    render(<Journal />);
    const opener = screen.getByRole('button', { name: 'Neue Buchung' });
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Buchungstext' }));
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect(document.activeElement).toBe(screen.getByRole('complementary', { name: 'Werkzeuge' }));
    await act(async () => unlockOpener());
    await settle();
    expect(document.activeElement).toBe(opener);
  });
});

describe('a field drawn anew under the focus', () => {
  let storeAmount: (amount: string) => void = () => undefined;
  // The form is drawn anew with the stored amount once it is saved.
  function Opening() {
    const panel = useRef<HTMLElement>(null);
    useFocusFallback(panel);
    const [stored, setStored] = useState('');
    storeAmount = setStored;
    return (
      <section ref={panel} aria-label="Kassenbuch">
        <form key={stored}>
          <label>
            Eröffnungsbestand (CHF)
            <input defaultValue={stored} />
          </label>
        </form>
        <button type="button">Rechnung buchen</button>
        <button type="button">Rechnung buchen</button>
      </section>
    );
  }

  it('gets the focus, where the page would only hold it', async () => {
    render(<Opening />);
    screen.getByRole('textbox', { name: 'Eröffnungsbestand (CHF)' }).focus();
    await act(async () => storeAmount('1500.00'));
    await settle();
    const field = screen.getByRole('textbox', { name: 'Eröffnungsbestand (CHF)' }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe('1500.00');
  });

  it('but a button is not followed to another of the same name', async () => {
    render(<Opening />);
    const [first] = screen.getAllByRole('button', { name: 'Rechnung buchen' });
    first.focus();
    act(() => first.remove());
    await settle();
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'Kassenbuch' }));
  });
});

describe('Tab in a dialog from where its focus was kept', () => {
  it.each([
    ['the frame', 'Tab', 'Schliessen'],
    ['the frame', 'Shift+Tab', 'Buchen'],
    ['a part Tab does not reach', 'Tab', 'Referenz'],
    ['a part Tab does not reach', 'Shift+Tab', 'Betrag (CHF)'],
  ])('from %s, %s goes to the next control inside, never out', (from, key, next) => {
    render(
      <>
        <button type="button">Davor</button>
        <Modal title="Zahlung erfassen" onClose={() => undefined} footer={<button type="button">Buchen</button>}>
          <input aria-label="Betrag (CHF)" />
          <p tabIndex={-1}>Hinweis</p>
          <input aria-label="Referenz" />
        </Modal>
        <button type="button">Danach</button>
      </>,
    );
    const start = from === 'the frame' ? screen.getByRole('dialog', { name: 'Zahlung erfassen' }) : screen.getByText('Hinweis');
    start.focus();
    fireEvent.keyDown(start, { key: 'Tab', shiftKey: key === 'Shift+Tab' });
    const reached = document.activeElement as HTMLElement;
    expect(reached.getAttribute('aria-label') ?? reached.textContent).toBe(next);
  });
});

describe('Tab in a dialog whose fields are locked', () => {
  function Booked() {
    return (
      <Modal title="Lieferantenrechnung" onClose={() => undefined}>
        <input aria-label="Referenz" />
        <div tabIndex={-1} data-testid="content">
          <p>Gebucht</p>
          <fieldset disabled>
            <input aria-label="Betrag (CHF)" />
          </fieldset>
        </div>
      </Modal>
    );
  }

  it('passes over the locked fields: from a part around them Tab reaches the next control, from the last control it wraps', () => {
    render(<Booked />);
    const content = screen.getByTestId('content');
    content.focus();
    fireEvent.keyDown(content, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Schliessen' }));
    const reference = screen.getByRole('textbox', { name: 'Referenz' });
    reference.focus();
    fireEvent.keyDown(reference, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Schliessen' }));
  });
});

describe('an action that ends moves the focus on only when the user did not', () => {
  it.each([
    ['on the control that began it', (origin: HTMLElement) => origin.focus(), true],
    ['fallen to the page body', (origin: HTMLElement) => origin.blur(), true],
    ['kept by the dialog around it', () => screen.getByRole('dialog').focus(), true],
    ['in a field the user went to', () => screen.getByRole('textbox', { name: 'Betrag (CHF)' }).focus(), false],
  ])('the focus %s', (_case, move, untouched) => {
    render(
      <Modal title="Neue Lieferantenrechnung" onClose={() => undefined}>
        <input aria-label="Betrag (CHF)" />
        <button type="button">+ Neuer Lieferant</button>
      </Modal>,
    );
    const origin = screen.getByRole('button', { name: '+ Neuer Lieferant' });
    origin.focus();
    move(origin);
    expect(focusUntouchedSince(origin)).toBe(untouched);
  });
});
