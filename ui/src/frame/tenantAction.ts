import type { ActionQueue } from './actionQueue';
import type { SessionGenerations } from './generations';

export const NO_ACTIVE_TENANT_TEXT = 'Für diese Aktion ist kein aktiver Mandant verfügbar.';
export const TENANT_CHANGED_NOT_SENT_TEXT = 'Der aktive Mandant wurde gewechselt. Die Aktion wurde nicht ausgeführt.';
export const TENANT_CHANGED_NOT_APPLIED_TEXT = 'Der aktive Mandant wurde gewechselt. Die Ansicht wurde nicht aktualisiert.';

/**
 * A call on behalf of a screen, guarded by tenant and generation: it waits in
 * the action queue, is not sent when the view's generation has passed by the
 * time its turn comes, and its answer is refused to the view when the
 * generation passed while it was under way (the back end has then done it).
 */
export function runGuardedTenantAction<T>(
  queue: ActionQueue,
  generations: SessionGenerations,
  sessionGeneration: number,
  tenantId: string | undefined,
  operation: () => Promise<T>,
): Promise<T> {
  if (tenantId === undefined) return Promise.reject(new Error(NO_ACTIVE_TENANT_TEXT));
  const token = { value: sessionGeneration, tenantId };
  return queue.enqueue(async () => {
    if (!generations.isCurrent(token, tenantId)) throw new Error(TENANT_CHANGED_NOT_SENT_TEXT);
    const answer = await operation();
    if (!generations.isCurrent(token, tenantId)) throw new Error(TENANT_CHANGED_NOT_APPLIED_TEXT);
    return answer;
  });
}
