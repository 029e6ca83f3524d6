/** For tests: a partial fake, typed as the full repository or record it stands in for. */
export function stub<T>(fake: unknown): T {
  return fake as T;
}

/** For tests: a promise with its resolve and reject at hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
