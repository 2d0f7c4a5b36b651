export * from './authApi';
export * from './authStore';
export * from './lockTill';
export * from './roleLabels';
export * from './sessionRecord';
export * from './signInFlow';
export * from './signInMessages';
export * from './SignInFlowContext';
export { NOT_CONFIRMED_OFFLINE, recheckOfflineSignIn, signInWithPin, type PinAttempt } from './offlinePin/pinSignIn';
