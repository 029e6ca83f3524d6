type Loose = Record<string, unknown>;

/** A list out of an answer that is either the list itself or a record holding it. */
export function listOf<T = Loose>(value: unknown, ...keys: string[]): T[] {
  if (Array.isArray(value)) return value as T[];
  if (value && typeof value === 'object') {
    for (const key of keys) {
      const inner = (value as Loose)[key];
      if (Array.isArray(inner)) return inner as T[];
    }
  }
  return [];
}
