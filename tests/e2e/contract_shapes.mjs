// The web interface's typed command contract (ui/src/repositories/commandContract.ts)
// loaded for the browser tests, and an answer compared with the result shape
// it declares for its command: the keys of the record or of every item of the
// list, in their order, and those of the records nested in it.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { build } from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));
const contractSource = path.resolve(here, '..', '..', 'ui', 'src', 'repositories', 'commandContract.ts');

/**
 * The contract's module (it imports types only, so it bundles alone), with
 * each command's nested records joined to its result shape as `nested`.
 */
export async function loadContract() {
  const bundled = await build({ entryPoints: [contractSource], bundle: true, write: false, format: 'esm', logLevel: 'silent' });
  const dir = mkdtempSync(path.join(os.tmpdir(), 'vantorine-contract-'));
  try {
    const file = path.join(dir, 'contract.mjs');
    writeFileSync(file, bundled.outputFiles[0].text);
    const contract = await import(pathToFileURL(file).href);
    const RESULT_SHAPES = Object.fromEntries(
      Object.entries(contract.RESULT_SHAPES).map(([cmd, shape]) => {
        const nested = contract.NESTED_SHAPES[cmd];
        return [cmd, shape && nested ? { ...shape, nested } : shape];
      }),
    );
    return { ...contract, RESULT_SHAPES };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** Differences between one record and the keys declared for it, and of the records nested in it. */
function compareRecord(where, declared, value, out) {
  const keys = Object.keys(value);
  const missing = declared.keys.filter((key) => !keys.includes(key));
  const extra = keys.filter((key) => !declared.keys.includes(key));
  if (missing.length > 0) out.add(`${where}: the contract declares keys the back end does not answer: ${missing.join(', ')}`);
  if (extra.length > 0) out.add(`${where}: the back end answers keys the contract lacks: ${extra.join(', ')}`);
  if (missing.length === 0 && extra.length === 0 && keys.join() !== declared.keys.join()) {
    out.add(`${where}: the back end answers the keys in the order ${keys.join(', ')}`);
  }
  for (const [key, inner] of Object.entries(declared.nested ?? {})) {
    const held = value[key];
    if (held === null || held === undefined) continue;
    for (const item of Array.isArray(held) ? held : [held]) {
      if (isRecord(item)) compareRecord(`${where}.${key}`, inner, item, out);
      else out.add(`${where}.${key}: holds ${JSON.stringify(item)?.slice(0, 40)} where the contract declares a record`);
    }
  }
}

/** Differences between an answer and its declared shape, as sentences (each once). */
export function compare(cmd, shape, answer) {
  if (shape.kind === 'value') return [];
  if (shape.kind === 'null') return answer === null ? [] : [`${cmd}: answered ${JSON.stringify(answer).slice(0, 60)}, the contract declares JSON null`];
  if (shape.nullable && answer === null) return [];
  const kind = Array.isArray(answer) ? 'list' : isRecord(answer) ? 'record' : 'value';
  if (kind !== shape.kind) return [`${cmd}: answered a ${kind}, the contract declares a ${shape.kind}`];
  if (kind === 'list' && answer.length === 0) return [`${cmd}: answered an empty list, its item keys cannot be compared (call it on a book that has one)`];
  const out = new Set();
  for (const item of kind === 'list' ? answer : [answer]) {
    if (isRecord(item)) compareRecord(cmd, shape, item, out);
    else out.add(`${cmd}: answered a list of ${typeof item}, the contract declares records`);
  }
  return [...out];
}
