import type { HostChannel } from '../channel';

export interface PhotoUploadSession {
  id: string;
  url: string;
}

export interface UploadedPhotos {
  imageDataUrl: string;
  imageDataUrls: string[];
}

// Photos taken on a phone and sent to the till over the shop's network.
export interface PhotoUploadCommands {
  startPhotoUploadSession(): Promise<PhotoUploadSession>;
  // null until the phone has sent something.
  consumeUploadedPhoto(sessionId: string): Promise<UploadedPhotos | null>;
}

export function photoUploadCommands(host: HostChannel): PhotoUploadCommands {
  return {
    startPhotoUploadSession: () => host.call('photo_upload_start'),
    consumeUploadedPhoto: (sessionId) => host.call('photo_upload_consume', { sessionId }),
  };
}
