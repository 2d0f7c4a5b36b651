import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { approvalKeysOf, needsOnlineApproval, ONLINE_ONLY_ACTIONS } from './onlineOnlyActions';

// rules/cases/approval_keys.json against what the till sends at once instead of queuing: each
// action is held back from the queue by exactly the keys the backend's route asks for. The
// backend's suite checks the same rows against its route table.

interface ApprovalRow {
  action: string;
  route: string | null;
  keys: string[];
}

const TABLE = fileURLToPath(new URL('../../../../rules/cases/approval_keys.json', import.meta.url));
const rows = (JSON.parse(readFileSync(TABLE, 'utf8')) as { rows: ApprovalRow[] }).rows;
const sorted = (keys: readonly string[]) => [...keys].sort();

describe('approval keys of each action, by the shared table', () => {
  it.each(rows.map((row) => [row.action, row] as const))('%s', (action, row) => {
    expect(sorted(approvalKeysOf(action))).toEqual(sorted(row.keys));
    for (const key of row.keys) {
      expect(needsOnlineApproval(action, [key]), key).toBe(true);
    }
  });

  it('has a row for every action the till holds back', () => {
    const listed = new Set(rows.map((row) => row.action));
    expect(ONLINE_ONLY_ACTIONS.filter((action) => !listed.has(action))).toEqual([]);
  });
});
