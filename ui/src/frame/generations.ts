/**
 * Session generations decide which answers still count. Every change of the
 * signed-in user, the workspace or the active year begins a new generation;
 * an answer is stored only when the token taken at the start of its call is
 * still the current one (and, where asked, bound to the same tenant).
 */
export interface GenerationToken {
  readonly value: number;
  readonly tenantId?: string;
}

export interface SessionGenerations {
  current(): GenerationToken;
  begin(tenantId?: string): GenerationToken;
  isCurrent(token: GenerationToken, tenantId?: string): boolean;
}

export function createSessionGenerations(): SessionGenerations {
  let current: GenerationToken = { value: 0 };
  return {
    current: () => current,
    begin(tenantId?: string) {
      current = tenantId === undefined ? { value: current.value + 1 } : { value: current.value + 1, tenantId };
      return current;
    },
    isCurrent(token: GenerationToken, tenantId?: string) {
      if (token.value !== current.value || token.tenantId !== current.tenantId) return false;
      return tenantId === undefined || current.tenantId === tenantId;
    },
  };
}
