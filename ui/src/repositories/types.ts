import type { BridgeEvent } from '../bridge/protocol';

/** The shell's invoke: resolves with the command's result, rejects with its error value. */
export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** The shell's event subscription; resolves with the function that ends it. */
export type Subscribe = <T = unknown>(
  event: string,
  handler: (event: BridgeEvent<T>) => void,
) => Promise<() => void>;

/** Any record a screen hands in; only the keys an operation names are read. */
export type Form = Record<string, unknown>;

/** A byte list as the back end reads it: one number 0..255 per byte. */
export type ByteInput = Uint8Array | ArrayBuffer | readonly number[];

/** A file to attach: a picked File, or a name and its bytes. */
export type UploadSource = File | { originalFileName: string; bytes: ByteInput };

export interface Upload {
  originalFileName: string;
  bytes: number[];
}
