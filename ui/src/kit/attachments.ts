export type AttachmentMediaType = 'application/pdf' | 'image/jpeg' | 'image/png';

export interface AttachmentSummary {
  attachmentId: string;
  originalFileName: string;
  mediaType: AttachmentMediaType | string;
  plaintextSize: number;
}

export function mediaTypeLabel(mediaType: string): string {
  if (mediaType === 'application/pdf') return 'PDF';
  if (mediaType === 'image/jpeg') return 'JPEG';
  return 'PNG';
}

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  return `${Math.round(bytes / 1024)} KB`;
}

/** A browser object URL for receipt bytes; the caller revokes it. */
export function createObjectUrl(bytes: ArrayLike<number> | Uint8Array, mediaType: string): string {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes as ArrayLike<number>);
  return URL.createObjectURL(new Blob([data as BlobPart], { type: mediaType }));
}
