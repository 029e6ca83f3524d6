import { createElement } from 'react';
import type { HTMLAttributes, ReactNode, Ref } from 'react';
import { useNoticeFocus, useNoticeInView } from './useNoticeFocus';

/**
 * `error` and `warning` are read out at once (role alert); `status` and
 * `success` are status lines (role status), unless `live` says otherwise.
 * The kind also gives the colour.
 */
export type NoticeKind = 'error' | 'warning' | 'status' | 'success';

/**
 * How the notice comes to the user when its text appears or changes:
 * `focus` scrolls it into view and takes the focus (a failure far from the
 * control the user pressed), `view` only scrolls it into view, `none` leaves
 * the page as it is (a notice beside its field, or one the page opens with).
 */
export type NoticeReach = 'focus' | 'view' | 'none';

export type NoticeLive = 'assertive' | 'polite' | 'off';

export interface NoticeProps extends Omit<HTMLAttributes<HTMLElement>, 'role' | 'className' | 'children'> {
  kind: NoticeKind;
  children: ReactNode;
  /** The element the notice is; the screens' styles rely on it. */
  as?: 'p' | 'div' | 'section';
  /** Classes beside the kind's own. */
  className?: string;
  /** Default: `focus` for an error, `none` otherwise. */
  reach?: NoticeReach;
  /**
   * The text whose appearance or change brings the notice to the user;
   * default: the children when they are one text (other children name it here).
   */
  watch?: string;
  /** For a holder that brings the notice to the user itself (with reach `none`). */
  ref?: Ref<HTMLElement>;
  /**
   * How it is read out: `assertive` at once (role alert), `polite` as a
   * status line (role status), `off` not at all, for a notice that stands as
   * part of what the page shows (a lasting warning or hint beside its
   * controls): it is none of the page's alerts or status lines and comes to
   * the user only with `reach`. Default: `assertive` for an error or a
   * warning, `polite` otherwise.
   */
  live?: NoticeLive;
}

const KIND_CLASS: Record<NoticeKind, string> = {
  error: 'desktop-notice is-error',
  warning: 'desktop-notice is-warning',
  status: 'desktop-notice',
  success: 'desktop-notice is-success',
};

const LIVE_ROLE: Record<NoticeLive, 'alert' | 'status' | undefined> = { assertive: 'alert', polite: 'status', off: undefined };

/** The one notice for failures and status lines of every screen and dialog. */
export function Notice({ kind, children, as = 'p', className, reach, watch, ref, live, ...rest }: NoticeProps) {
  const spoken = live ?? (kind === 'error' || kind === 'warning' ? 'assertive' : 'polite');
  const how = reach ?? (kind === 'error' && spoken !== 'off' ? 'focus' : 'none');
  const text = watch ?? (typeof children === 'string' || typeof children === 'number' ? String(children) : '');
  const focusRef = useNoticeFocus<HTMLElement>(how === 'focus' ? text : '');
  const viewRef = useNoticeInView<HTMLElement>(how === 'view' ? text : '');
  return createElement(
    as,
    {
      ...rest,
      ref: how === 'focus' ? focusRef : how === 'view' ? viewRef : ref,
      className: className ? `${KIND_CLASS[kind]} ${className}` : KIND_CLASS[kind],
      role: LIVE_ROLE[spoken],
      tabIndex: how === 'focus' ? -1 : rest.tabIndex,
    },
    children,
  );
}
