// What screens and the app use of the client core.
export { createClientCore, type ClientCore, type ClientCoreEnv } from './clientCore';
export { ClientCoreProvider, useApprovalGate, useAuth, useClientCore, useSettings, useSyncStatus } from './ClientCoreContext';
