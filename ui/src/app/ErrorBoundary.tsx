import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button } from '../ui';

interface State {
  error: Error | null;
}

// A screen that fails to load or render is replaced by a page that says so and offers a way on.
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  override componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('[Verbix POS] UI error:', error, info.componentStack);
  }

  override render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <main className="shell-error" role="alert">
        <h1>Ошибка интерфейса</h1>
        <p>Касса не смогла открыть экран после входа. Перезагрузите приложение. Если ошибка повторится, сообщите текст ниже.</p>
        <pre>{error.message}</pre>
        <div className="shell-error__actions">
          <Button variant="primary" onPress={() => window.location.reload()}>
            Перезагрузить
          </Button>
          <Button onPress={() => this.setState({ error: null })}>Попробовать снова</Button>
        </div>
      </main>
    );
  }
}
