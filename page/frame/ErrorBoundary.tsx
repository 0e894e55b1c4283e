import { Component, type ErrorInfo, type ReactNode } from "react";
import { RenderFailurePanel } from "./RenderFailurePanel";

interface Props {
  children: ReactNode;
}

// A thrown value may be anything, so "no error" needs its own flag.
type State = { failed: false } | { failed: true; error: unknown };

export class ErrorBoundary extends Component<Props, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { failed: true, error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[ui] render failed", error, info.componentStack);
  }

  private retry = () => this.setState({ failed: false });

  render() {
    if (this.state.failed) return <RenderFailurePanel error={this.state.error} onRetry={this.retry} />;
    return this.props.children;
  }
}
