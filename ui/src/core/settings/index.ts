export * from './apiBase';
export * from './deviceSettings';
export * from './settingsStore';
