import type { ByteInput, Upload, UploadSource } from './types';

export function toByteList(bytes: ByteInput): number[] {
  if (bytes instanceof ArrayBuffer) return Array.from(new Uint8Array(bytes));
  return Array.from(bytes as ArrayLike<number>);
}

function isFileLike(source: UploadSource): source is File {
  return typeof (source as File).arrayBuffer === 'function' && typeof (source as File).name === 'string';
}

export async function toUpload(source: UploadSource): Promise<Upload> {
  if (isFileLike(source)) {
    return { originalFileName: source.name, bytes: toByteList(await source.arrayBuffer()) };
  }
  return { originalFileName: source.originalFileName, bytes: toByteList(source.bytes) };
}

export function toUploads(sources: readonly UploadSource[] = []): Promise<Upload[]> {
  return Promise.all(sources.map(toUpload));
}

/** Neither an empty text nor null nor undefined. */
export function isNotEmpty(value: unknown): boolean {
  return value !== '' && value !== null && value !== undefined;
}

/** A text with something left after trimming both ends. */
export function isNotBlank(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

export function nullToUndefined<T>(value: T | null | undefined): T | undefined {
  return value === null ? undefined : value;
}

export function confirmationRequired(message: string): Promise<never> {
  return Promise.reject(new Error(message));
}
