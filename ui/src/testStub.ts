/** For tests: a partial fake, typed as the full repository or record it stands in for. */
export function stub<T>(fake: unknown): T {
  return fake as T;
}
