import type { HostChannel } from '../channel';

export interface DeviceIdentity {
  deviceKey: string;
  deviceName: string;
  platform: string;
  deviceType: string;
  osName: string;
  appVersion: string;
}

export interface NetworkAnchorIdentity {
  publicKey: string;
  keyId: string;
}

export interface NetworkAnchorChallengeInput {
  challengeId: string;
  nonce: string;
  organizationId: string;
  branchId: string;
  registerId: string;
  mobileDeviceId: string;
  mobileSessionId: string;
  anchorDeviceId: string;
}

export interface NetworkAnchorSignature {
  signature: string;
  keyId: string;
}

// Who this till is: its device record, and the key that lets phones prove they stand next to it.
export interface IdentityCommands {
  getDeviceIdentity(): Promise<DeviceIdentity>;
  getNetworkAnchorIdentity(): Promise<NetworkAnchorIdentity>;
  signNetworkAnchorChallenge(input: NetworkAnchorChallengeInput): Promise<NetworkAnchorSignature>;
}

export function identityCommands(host: HostChannel): IdentityCommands {
  return {
    getDeviceIdentity: () => host.call('device_identity_get'),
    getNetworkAnchorIdentity: () => host.call('network_anchor_identity'),
    signNetworkAnchorChallenge: (input) => host.call('network_anchor_sign', { input }),
  };
}
