import type { PixelRenderer } from '../print/printHtmlDocument';
import type { HostChannel } from './channel';
import { apiBridgeCommands, type ApiBridgeCommands } from './commands/apiBridge';
import { customerDisplayCommands, type CustomerDisplayCommands } from './commands/customerDisplay';
import { identityCommands, type IdentityCommands } from './commands/identity';
import { photoUploadCommands, type PhotoUploadCommands } from './commands/photoUpload';
import { printingCommands, type PrintingCommands } from './commands/printing';
import { storageCommands, type StorageCommands } from './commands/storage';
import { supportCommands, type SupportCommands } from './commands/support';
import { updateCommands, type UpdateCommands } from './commands/updates';
import { windowCommands, type WindowCommands } from './commands/window';

// Everything the UI may ask of the desktop host, one thin function per host command or event,
// grouped by family. Only exists when the page runs inside the host.
export type HostAdapter = WindowCommands &
  CustomerDisplayCommands &
  StorageCommands &
  IdentityCommands &
  SupportCommands &
  ApiBridgeCommands &
  PrintingCommands &
  UpdateCommands &
  PhotoUploadCommands;

// `render` draws HTML documents for printing; tests that run without a browser engine pass their own.
export function createHostAdapter(host: HostChannel, render?: PixelRenderer): HostAdapter {
  return {
    ...windowCommands(host),
    ...customerDisplayCommands(host),
    ...storageCommands(host),
    ...identityCommands(host),
    ...supportCommands(host),
    ...apiBridgeCommands(host),
    ...printingCommands(host, render),
    ...updateCommands(host),
    ...photoUploadCommands(host),
  };
}
