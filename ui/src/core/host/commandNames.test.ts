import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { createHostAdapter, type HostAdapter } from './adapter';
import type { HostChannel } from './channel';

// The host build writes the names of every command it registers here. Point the variable at
// another build's list to check against that one.
const NAMES_FILE_VARIABLE = 'VERBIX_HOST_COMMAND_NAMES';
const DEFAULT_NAMES_FILE = fileURLToPath(
  new URL('../../../../build/host/command-names.json', import.meta.url),
);

function readHostCommandNames(): Set<string> {
  const file = process.env[NAMES_FILE_VARIABLE] || DEFAULT_NAMES_FILE;
  if (!existsSync(file)) {
    throw new Error(
      `The host's command list is missing at ${file}. Build it with ` +
        '`ninja -C build command_names_list` (make test does), or set ' +
        `${NAMES_FILE_VARIABLE} to the command-names.json of a host build.`,
    );
  }
  const names: unknown = JSON.parse(readFileSync(file, 'utf8'));
  if (!Array.isArray(names) || names.length === 0 || !names.every((n) => typeof n === 'string')) {
    throw new Error(`${file} is not a non-empty JSON array of command names`);
  }
  return new Set(names);
}

// Drives every adapter function against a channel that records what reaches the host, so the
// list below comes from the adapter itself and cannot drift from it.
async function commandsPerAdapterFunction(): Promise<Map<string, string[]>> {
  let reached: string[] = [];
  const channel: HostChannel = {
    call: async <T>(command: string) => {
      reached.push(command);
      return { ok: true } as T;
    },
    callBinary: async <T>(command: string) => {
      reached.push(command);
      return { ok: true } as T;
    },
    subscribe: (event) => {
      reached.push('event:' + event);
      return () => {};
    },
  };
  // HTML documents are drawn by the page's engine, which Node has not; one blank dot stands in.
  const adapter = createHostAdapter(channel, async () => ({ pixels: new Uint8Array(4), width: 1, height: 1 }));
  const result = new Map<string, string[]>();
  for (const [name, fn] of Object.entries(adapter) as [keyof HostAdapter, unknown][]) {
    reached = [];
    await (fn as (...args: unknown[]) => unknown)(undefined, new Uint8Array(0));
    result.set(name, reached);
  }
  return result;
}

describe('host commands the UI calls', () => {
  it('every adapter function reaches the host', async () => {
    const silent = [...(await commandsPerAdapterFunction())]
      .filter(([, reached]) => reached.length === 0)
      .map(([name]) => name);
    expect(silent, 'adapter functions that call no host command or event').toEqual([]);
  });

  it('are all registered by the host', async () => {
    const registered = readHostCommandNames();
    const called = [...(await commandsPerAdapterFunction()).values()]
      .flat()
      .filter((name) => !name.startsWith('event:'));
    expect(called.length).toBeGreaterThan(0);
    const unknown = [...new Set(called)].filter((name) => !registered.has(name)).sort();
    expect(unknown, 'commands the UI calls that the host does not register').toEqual([]);
  });
});
