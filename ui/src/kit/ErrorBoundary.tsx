import { Component } from 'react';
import type { ErrorInfo, ReactNode } from 'react';
import { Notice } from './Notice';

export interface ErrorBoundaryProps {
  /** The German sentence shown in place of the failed part, e.g. "Kontenplan konnte nicht angezeigt werden.". */
  failText: string;
  /** A change of this value shows the children again (a new tenant, generation or module). */
  resetKey?: unknown;
  children?: ReactNode;
}

interface ErrorBoundaryState {
  failed: boolean;
  resetKey: unknown;
}

/**
 * Keeps a failing screen or section to its own place: instead of blanking the
 * whole page, the part that threw while rendering shows the failure notice
 * with a retry; the rest of the frame stays usable. The thrown text is a
 * programming fault, not a message for the user, so it goes to the console.
 */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: ErrorBoundaryProps, state: ErrorBoundaryState): Partial<ErrorBoundaryState> | null {
    if (props.resetKey !== state.resetKey) return { failed: false, resetKey: props.resetKey };
    return null;
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(this.props.failText, error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <Notice kind="error" as="section" className="ui-error-boundary" reach="none">
        <p>{this.props.failText}</p>
        <button type="button" onClick={() => this.setState({ failed: false })}>
          Erneut versuchen
        </button>
      </Notice>
    );
  }
}
