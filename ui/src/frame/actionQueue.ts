/**
 * State-changing calls of the interface reach the back end one at a time and
 * in the order they were asked for. Each operation starts once the previous
 * one has settled; a failure is handed to its own caller and never blocks the
 * operations queued behind it.
 */
export interface ActionQueue {
  enqueue<T>(operation: () => Promise<T>): Promise<T>;
}

export function createActionQueue(): ActionQueue {
  let tail: Promise<void> = Promise.resolve();
  return {
    enqueue<T>(operation: () => Promise<T>): Promise<T> {
      const run = tail.then(() => operation());
      tail = run.then(
        () => undefined,
        () => undefined,
      );
      return run;
    },
  };
}
