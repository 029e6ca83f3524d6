// Correction of a posted entry's texts. An automatic posting's reference is
// shown read-only and sent back as stored.
import { useState } from 'react';
import { Modal } from '../kit';
import { errorText } from '../errorText';
import { isCorrectable, type JournalEntry } from './journalLogic';
import type { JournalRepository } from './JournalScreen';

export interface PostedMetadataFormProps {
  entry: JournalEntry;
  canBook: boolean;
  repository: JournalRepository;
  working: boolean;
  setWorking: (working: boolean) => void;
  onDone: (entry: JournalEntry, status: string) => void;
  onClose: () => void;
}

export function PostedMetadataForm(props: PostedMetadataFormProps) {
  const { entry, working } = props;
  const [description, setDescription] = useState(entry.description);
  const [reference, setReference] = useState(entry.reference ?? '');
  const [note, setNote] = useState(entry.note ?? '');
  // Failures are shown inside the dialog, where the user is.
  const [error, setError] = useState('');

  const save = async () => {
    if (!isCorrectable(entry) || !props.canBook) return setError('Diese Buchung kann nicht mehr korrigiert werden.');
    if (description.trim() === '') return setError('Buchungstext ist erforderlich.');
    setError('');
    props.setWorking(true);
    try {
      const sentReference = entry.referenceEditable ? reference : (entry.reference ?? '');
      const corrected = (await props.repository.updatePostedMetadata(entry.id, {
        description,
        reference: sentReference,
        note,
      })) as JournalEntry;
      props.onDone(corrected, 'Buchungsangaben wurden nachvollziehbar korrigiert.');
    } catch (error) {
      setError(errorText(error, 'Buchungsangaben konnten nicht korrigiert werden.'));
    } finally {
      props.setWorking(false);
    }
  };

  const footerText = !entry.referenceEditable
    ? `Rechnungsnummer: ${entry.displayReference ?? '—'}`
    : entry.reference
      ? `Bestehende Referenz: ${entry.reference}`
      : 'Für diese Buchung ist noch keine Referenz hinterlegt.';

  return (
    <Modal
      title="Buchungsangaben korrigieren"
      onClose={props.onClose}
      error={error}
      footer={
        <div className="modal-footer">
          <p>{footerText}</p>
          <button type="button" onClick={props.onClose}>
            Abbrechen
          </button>
          <button
            type="button"
            className="primary"
            data-tone="primary"
            disabled={working || description.trim() === ''}
            onClick={() => void save()}
          >
            {working ? 'Wird gespeichert …' : 'Änderungen speichern'}
          </button>
        </div>
      }
    >
      <p>
        Die Korrektur betrifft nur lokale Buchungsangaben. Betrag, Datum, Kontierung sowie Zahlungs-, Beleg- und
        Stornobezüge bleiben unverändert.
      </p>
      <label className="field">
        <span>Buchungstext</span>
        <input required value={description} onChange={(e) => setDescription(e.target.value)} />
      </label>
      {entry.referenceEditable ? (
        <label className="field">
          <span>Referenz (optional)</span>
          <input value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
      ) : (
        <label className="field">
          <span>Rechnungsnummer</span>
          <input readOnly value={entry.displayReference ?? ''} />
        </label>
      )}
      <label className="field">
        <span>Notiz (optional)</span>
        <input value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
    </Modal>
  );
}
