export * from './errors';
export * from './request';
export * from './health';
export { newClientId } from './clientId';
export { resolveMediaUrl, resolveMediaUrls } from './media';
export { backoffDelay, isIdempotentMethod } from './retry';
