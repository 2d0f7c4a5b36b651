// The demo shop's sign-in data, as the backend prints it once when it seeds a fresh database:
//   demo organisation: id=100001
//   demo staff: role=cashier login=kassir password=... pin=1234 branches=1,2
export function parseDemoShop(lines) {
  let organisation = '';
  const staff = [];
  for (const line of lines) {
    const org = /^demo organisation: id=(\S+)\s*$/.exec(line);
    if (org) organisation = org[1];
    const person = /^demo staff: (.*)$/.exec(line);
    if (person) {
      const fields = Object.fromEntries(person[1].trim().split(/\s+/).map((pair) => pair.split('=', 2)));
      staff.push({ ...fields, branches: (fields.branches ?? '').split(',').filter(Boolean) });
    }
  }
  if (!organisation || staff.length === 0) {
    throw new Error('the backend printed no demo sign-in data:\n' + lines.join('\n'));
  }
  const byRole = (role) => {
    const found = staff.find((person) => person.role === role);
    if (!found) throw new Error(`no ${role} in the demo shop: ${JSON.stringify(staff.map((p) => p.role))}`);
    return found;
  };
  // A 4-digit PIN nobody in the shop has.
  const pins = new Set(staff.map((person) => person.pin));
  let wrongPin = '0000';
  for (let n = 0; pins.has(wrongPin); n += 1) wrongPin = String(n).padStart(4, '0');
  return { organisation, staff, byRole, wrongPin };
}
