/// <reference types="vite/client" />

interface ImportMetaEnv {
  // The backend's API base for this deployment; empty means the page's origin (browser) or the
  // local backend (desktop host).
  readonly VITE_VERBIX_API_BASE?: string;
  // Comma-separated host-name patterns of retired deployments ("*.old.example").
  readonly VITE_VERBIX_RETIRED_API_HOSTS?: string;
}
