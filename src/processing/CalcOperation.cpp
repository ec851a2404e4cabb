/*
 * Keeps the rmcalc operations by name and settles the file and mapping names a running operation
 * may use. Add puts each operation on the heap, so the pointers from Find and All stay valid while
 * more are added, as long as the registry lives. OutputPath chooses a path first and then lets
 * recordings::Refused veto it, so a refusal comes before the caller has a path to write to.
 */
#include "processing/CalcOperation.h"

#include "data/CRmData.h"
#include "platform/OpenRecordings.h"
#include "platform/SharedSection.h"

#include <algorithm>
#include <stdexcept>

namespace processing {

namespace {

std::string NamedOutput(const OperationContext& ctx, const std::string& name, const std::string& suffix)
{
    if (ctx.params.Given(name))
        return ctx.params.Text(name);
    const std::string& in = ctx.inputPath;
    if (in.empty() || in == "-")
        throw UsageError("parameter '" + name + "' must be given when there is no input file");
    const auto slash = in.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = in.rfind('.');
    // A dot counts only inside the file name and not as its first character: "a/run.gsd" gives
    // "a/run", while "a.b/run" and "a/.run" stay whole.
    const std::string stem = dot != std::string::npos && dot > nameStart ? in.substr(0, dot) : in;
    return stem + suffix;
}

}  // namespace

std::string OperationContext::OutputPath(const std::string& name, const std::string& suffix) const
{
    std::string path = NamedOutput(*this, name, suffix);
    if (recordings::Refused(path))
        throw OutputRefused(path);
    return path;
}

std::string OperationContext::NewMappingName(const std::string& base)
{
    const std::string stem = base.substr(0, 50);
    for (int n = 0;; ++n) {
        const std::string name = n == 0 ? stem : stem + "(" + std::to_string(n) + ")";
        // The name with "back" added must be free as well: if "runback" is taken, "run" is passed
        // over and "run(1)" is tried.
        if (!platform::SharedSection::Exists(name) && !platform::SharedSection::Exists(name + "back"))
            return name;
    }
}

void OperationRegistry::Add(Operation op)
{
    if (op.name.empty() || !op.run)
        throw std::logic_error("an rmcalc operation needs a name and a run function");
    // Find normalises only the name it is asked for, so op.name must arrive in normalised form to
    // be found, here and later.
    if (Find(op.name))
        throw std::logic_error("rmcalc operation registered twice: " + op.name);
    m_ops.push_back(std::make_unique<Operation>(std::move(op)));
}

const Operation* OperationRegistry::Find(const std::string& name) const
{
    const std::string n = NormalisedName(name);
    for (const auto& op : m_ops)
        if (op->name == n)
            return op.get();
    return nullptr;
}

std::vector<const Operation*> OperationRegistry::All() const
{
    std::vector<const Operation*> out;
    for (const auto& op : m_ops) out.push_back(op.get());
    std::sort(out.begin(), out.end(),
              [](const Operation* a, const Operation* b) { return a->name < b->name; });
    return out;
}

}  // namespace processing
