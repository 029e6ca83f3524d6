// The web interface's typed command contract (ui/src/repositories/commandContract.ts)
// loaded for the browser tests, and an answer compared with the result shape
// it declares for its command.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { build } from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));
const contractSource = path.resolve(here, '..', '..', 'ui', 'src', 'repositories', 'commandContract.ts');

/** The contract's module (it imports types only, so it bundles alone). */
export async function loadContract() {
  const bundled = await build({ entryPoints: [contractSource], bundle: true, write: false, format: 'esm', logLevel: 'silent' });
  const dir = mkdtempSync(path.join(os.tmpdir(), 'vantorine-contract-'));
  try {
    const file = path.join(dir, 'contract.mjs');
    writeFileSync(file, bundled.outputFiles[0].text);
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** What an answer looks like to the contract: its keys, or those of its first item. */
function describe(value) {
  if (Array.isArray(value)) return { kind: 'list', keys: value.length > 0 && isRecord(value[0]) ? Object.keys(value[0]) : null };
  if (isRecord(value)) return { kind: 'record', keys: Object.keys(value) };
  return { kind: 'value', keys: null };
}

/** Differences between an answer and its declared shape, as sentences. */
export function compare(cmd, shape, answer) {
  if (shape.kind === 'value') return [];
  if (shape.nullable && answer === null) return [];
  const seen = describe(answer);
  if (seen.kind !== shape.kind) return [`${cmd}: answered a ${seen.kind}, the contract declares a ${shape.kind}`];
  if (seen.keys === null) return [`${cmd}: answered an empty list, its item keys cannot be compared (call it on a book that has one)`];
  const missing = shape.keys.filter((key) => !seen.keys.includes(key));
  const extra = seen.keys.filter((key) => !shape.keys.includes(key));
  const out = [];
  if (missing.length > 0) out.push(`${cmd}: the contract declares keys the back end does not answer: ${missing.join(', ')}`);
  if (extra.length > 0) out.push(`${cmd}: the back end answers keys the contract lacks: ${extra.join(', ')}`);
  return out;
}
