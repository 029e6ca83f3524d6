import './styles/app.css';

export default function App() {
  return (
    <div className="app-shell" data-state="starting">
      <main className="main-content" aria-busy="true" />
    </div>
  );
}
